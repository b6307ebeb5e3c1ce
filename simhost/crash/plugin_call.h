// The call into plugin code that is running now. Every entry into a plugin
// (its static constructors, onLoad, a drawable, a hook, the settings page)
// goes through a PluginCall, which
//  - ends the call-scoped handles made during it (a kept car or canvas then
//    throws instead of reading freed memory),
//  - ends a forked copy of the host that the plugin's fork() sent back into
//    host code, before it can run a second host beside the first,
//  - names the plugin and the call if the process is ended from inside it:
//    exit() gets one line and exit status 5, so a plugin that quits early is
//    never taken for a successful run.
#pragma once

#include <csignal>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "output/process_id.h"

#include "pluginsdk/call_scope.h"

namespace simhost {

// What is running, in fixed buffers so that an exit or signal handler may read it.
struct PluginCallRecord {
    bool active = false;
    long pid = 0;        // the process that made the call
    char who[160] = {};  // "plugin Padwatch", or "module /path/libx.so" before its record is read
    char what[96] = {};  // "onLoad", "drawable", "hook Function ...", "static constructors"
};

// The stack of a crash, as the crash handler found it: each frame's module and its offset there.
struct CrashTrace {
    static constexpr int maxFrames = 48;
    struct Frame {
        char module[512];
        unsigned long long offset;
    };
    volatile int frames = 0;
    Frame frame[maxFrames];
};

// A crash as the handler saw it, for a parent to put into words when the child could not.
struct CrashRecord {
    volatile std::sig_atomic_t reported = 0;  // the child wrote its own crash line
    volatile int signal = 0;
    volatile std::sig_atomic_t offThread = 0;  // on a thread other than the host's
    char module[512] = {};                     // off the host's thread: the module the fault was in
};

// What a supervising parent reads once its child has ended, from memory the two share: the
// child's innermost plugin call (the record itself lives here while mirrored), the frame it was
// playing, its crash, whether the session finished, and whether a plugin's exit() was already
// reported by the child itself.
struct SessionMirror {
    PluginCallRecord call;
    CrashTrace trace;  // filled when a crash is to be followed by a backtrace
    CrashRecord crash;
    volatile long long frame = -1;  // -1 between frames
    volatile std::sig_atomic_t finished = 0;
    volatile std::sig_atomic_t exitReported = 0;
    // A process of the session's that finishes its work after the session has gone (the video
    // encoder, which writes the frames it still holds): the parent waits for it before it ends.
    volatile long finishingHelper = 0;
};
// Runs `session` with every plugin call and frame of this process copied into `mirror` from now
// on (memory a supervising parent shares); the mirror says `finished` once the session returns.
int runMirrored(SessionMirror& mirror, const std::function<int()>& session);
SessionMirror* sessionMirror();  // null when the session is not supervised
// A forked helper of the session's: its calls and crashes are its own, not the session's.
void stopMirroring();

// The scope that ends call-scoped handles, which this host claimed for itself as it started.
pluginsdk::CallScope& hostCallScope();

class PluginCall {
public:
    PluginCall(std::string_view who, std::string_view what) noexcept;
    PluginCall(const PluginCall&) = delete;
    PluginCall& operator=(const PluginCall&) = delete;
    ~PluginCall();

    // The innermost call running now; `active` is false between calls.
    static const PluginCallRecord& current();

private:
    std::optional<PluginCallRecord> outer;  // the call this one is inside, when nested
};

// An exception that escaped plugin code: the call it escaped from and what it said.
struct PluginFault {
    std::string what;    // "onLoad", "drawable", "hook Function ..."
    std::string reason;  // the exception's what(), or what kind of exception it was
    // "WHAT threw: REASON" (the console's line adds the frame after "threw").
    std::string text() const {
        return what.empty() ? "an exception escaped and no words for it could be made" : what + " threw: " + reason;
    }
};

// Runs `call` as plugin code under a PluginCall. An exception escaping it is the one way plugin
// faults are put into words.
template <typename Call>
std::optional<PluginFault> callPlugin(std::string_view who, std::string_view what, Call&& call) noexcept {
    try {
        try {
            const PluginCall running(who, what);
            call();
            return std::nullopt;
        } catch (const std::exception& error) {
            return PluginFault{std::string(what), error.what()};
        } catch (...) {
            return PluginFault{std::string(what), "an exception that is not a std::exception"};
        }
    } catch (...) {
        // No memory even for the words: the one text that needs none made.
        return PluginFault{};
    }
}

}  // namespace simhost
