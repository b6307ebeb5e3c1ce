#include "loader/plugin_call.h"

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

#include "pluginsdk/call_scope.h"

namespace simhost {

namespace {

PluginCallRecord running;
SessionMirror* mirror = nullptr;

void mirrorCall() {
    if (mirror != nullptr && running.pid == processId()) mirror->call = running;
}

// Read by handlers that write it to the terminal as it is: control bytes (a plugin's class name
// may hold any) are kept out of it.
void copyText(char* target, std::size_t size, std::string_view text) {
    const std::size_t n = std::min(size - 1, text.size());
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
    if (!running.active) return;
    // A forked copy ending itself from plugin code: none of the host's buffers or destructors may run twice.
    if (running.pid != processId()) std::_Exit(0);
    char line[400];
    std::snprintf(line, sizeof line, "simhost: %s ended the process: exit() called in its %s; exit status %d\n",
                  running.who, running.what, pluginEndedProcessStatus);
    std::fflush(nullptr);
    writeError(line);
    if (mirror != nullptr) mirror->exitReported = 1;
    std::_Exit(pluginEndedProcessStatus);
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

void mirrorSessionInto(SessionMirror* shared) {
    mirror = shared;
    mirrorCall();
}

SessionMirror* sessionMirror() { return mirror; }

PluginCall::PluginCall(std::string_view who, std::string_view what) noexcept : outer(running) {
    watchExits();
    running.active = true;
    running.pid = processId();
    copyText(running.who, sizeof running.who, who);
    copyText(running.what, sizeof running.what, what);
    mirrorCall();
    pluginsdk::beginPluginCall();
}

PluginCall::~PluginCall() {
    // A plugin that forked and let its child return here would run a second host beside this one.
    if (running.pid != processId()) std::_Exit(0);
    pluginsdk::endPluginCall();
    running = outer;
    mirrorCall();
}

const PluginCallRecord& PluginCall::current() { return running; }

}  // namespace simhost
