// The line a plugin's crash leaves behind: when a fatal signal arrives while
// plugin code runs, the host writes which plugin crashed, in which callback and
// at which frame ("plugin Crasher crashed in its drawable at frame 30:
// SIGSEGV"), then lets the signal end the process as it would have (a handler
// installed before, such as a sanitizer's, still runs). Everything in the
// handler is async-signal-safe: it reads only fixed buffers and calls write().
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace simhost {

// The call name under which the host runs a settings page's code, and why such a call crashes,
// far more often than anything else.
inline constexpr const char* settingsPageCall = "settings page";
inline constexpr const char* settingsPageCrashHint =
    "a settings page that did not adopt the host's GUI context in AdoptGuiContext is the usual cause";

// Installs the handlers once per process; later calls do nothing.
void reportPluginCrashes();

// With it, the crash line is followed by the stack: each frame's module and offset. A supervised
// session's handler hands them to the supervising parent, which names their functions (symbolised
// through libdw, supervisor.h); in one process they are written as they are, with async-signal-safe
// calls only.
void backtraceCrashes(bool wanted);

// The frame being played and its time, for the crash line and for the lines that report a
// plugin's exceptions; nothing between frames (loading, unloading).
void noteFrame(std::optional<std::size_t> frame, double t = 0.0);

// The private copy of a module being mapped (dynamic_library.cpp), which a crash in its static
// constructors removes before the process dies; null when none is being mapped.
void notePrivateCopy(const char* file, const char* folder);

struct SessionMirror;
// The crash line of a session that died of `signal`, from what its mirror holds: the line the
// child's own handler wrote (mirror.crash.reported), or would have written had it run (a plugin
// that blocked or ignored the signal). Empty when no plugin call ran and no thread of the
// session's own crashed.
std::string crashLine(const SessionMirror& mirror, int signal);

// "SIGSEGV", "SIGINT": a signal's name ("a fatal signal" for one it has no name for).
const char* signalName(int signal);

struct FrameMoment {
    std::size_t frame;
    double t;
};
std::optional<FrameMoment> notedFrame();

}  // namespace simhost
