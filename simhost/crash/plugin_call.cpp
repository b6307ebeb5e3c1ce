#include "crash/plugin_call.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#else
#include <unistd.h>
#endif

#include "output/exit_status.h"
#include "pluginsdk/call_scope.h"

namespace simhost {

namespace {

// The record lives in the memory a supervising parent shares once there is one, so that a call
// is mirrored by being made, with no copy.
PluginCallRecord ownRecord;
PluginCallRecord* record = &ownRecord;
// Claimed while the host starts, before main and so before any module is loaded: no plugin can
// claim the scope first.
pluginsdk::CallScope* const callScope = pluginsdk::claimCallScope();
SessionMirror* mirror = nullptr;

// Read by handlers that write it to the terminal as it is: control bytes (a plugin's class name
// may hold any) are kept out of it.
void copyText(char* target, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(size - 1, text.size());
    // Most calls name what the call before them named: nothing to copy then.
    if (target[n] == '\0' && std::memcmp(target, text.data(), n) == 0) return;
    for (std::size_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        target[i] = byte < 0x20 || byte == 0x7f ? '?' : text[i];
    }
    target[n] = '\0';
}

void writeError(const char* text) {
#if defined(_WIN32)
    ::_write(2, text, static_cast<unsigned>(std::strlen(text)));
#else
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, text, std::strlen(text));
#endif
}

// exit() from inside a plugin call: say who, keep what was written, and do not let it pass for success.
void onExit() {
    const PluginCallRecord& running = *record;
    if (!running.active) return;
    // A forked copy ending itself from plugin code: none of the host's buffers or destructors may run twice.
    if (running.pid != processId()) std::_Exit(0);
    char line[400];
    std::snprintf(line, sizeof line, "simhost: %s ended the process: exit() called in its %s; exit status %d\n",
                  running.who, running.what, exitPluginEndedProcess);
    std::fflush(nullptr);
    writeError(line);
    if (mirror != nullptr) mirror->exitReported = 1;
    std::_Exit(exitPluginEndedProcess);
}

void watchExits() {
    static const bool installed = [] {
        std::atexit(onExit);
#if !defined(_WIN32)  // MinGW's runtime has no quick_exit
        std::at_quick_exit(onExit);
#endif
        return true;
    }();
    (void)installed;
}

}  // namespace

int runMirrored(SessionMirror& shared, const std::function<int()>& session) {
    shared.call = *record;
    record = &shared.call;
    mirror = &shared;
    const int status = session();
    shared.finished = 1;
    return status;
}

SessionMirror* sessionMirror() { return mirror; }

void stopMirroring() {
    if (mirror == nullptr) return;
    ownRecord = *record;
    record = &ownRecord;
    mirror = nullptr;
}

pluginsdk::CallScope& hostCallScope() { return *callScope; }

PluginCall::PluginCall(std::string_view who, std::string_view what) noexcept {
    PluginCallRecord& running = *record;
    // Only a call inside another has a record to restore: the usual outermost call copies none.
    if (running.active) outer = running;
    // A forked copy that plugin code calls back into must not write the record its parent shares.
    if (running.active && running.pid != processId()) std::_Exit(0);
    watchExits();
    running.active = true;
    running.pid = processId();
    copyText(running.who, sizeof running.who, who);
    copyText(running.what, sizeof running.what, what);
    callScope->begin();
}

PluginCall::~PluginCall() {
    // A plugin that forked and let its child return here would run a second host beside this one.
    if (record->pid != processId()) std::_Exit(0);
    callScope->end();
    if (outer) {
        *record = *outer;
    } else {
        record->active = false;
    }
}

const PluginCallRecord& PluginCall::current() { return *record; }

}  // namespace simhost
