#include "loader/crash_report.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "loader/plugin_call.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <execinfo.h>
#endif

namespace simhost {

namespace {

// Written by the frame loop, read by the handler: one word, no locks.
volatile std::sig_atomic_t frameKnown = 0;
volatile long long playingFrame = 0;

constexpr int fatalSignals[] = {SIGSEGV, SIGFPE, SIGILL, SIGABRT,
#if !defined(_WIN32)
                                SIGBUS
#endif
};

const char* signalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGFPE:
            return "SIGFPE";
        case SIGILL:
            return "SIGILL";
        case SIGABRT:
            return "SIGABRT";
#if !defined(_WIN32)
        case SIGBUS:
            return "SIGBUS";
#endif
        default:
            return "a fatal signal";
    }
}

// A line assembled in a fixed buffer, as no allocation or stdio may run in a signal handler.
class Line {
public:
    Line& operator<<(const char* text) {
        while (*text != '\0' && length < sizeof buffer - 1) buffer[length++] = *text++;
        return *this;
    }
    Line& operator<<(long long number) {
        char digits[24];
        int count = 0;
        unsigned long long value =
            number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 && count < 24);
        if (number < 0) *this << "-";
        while (count > 0 && length < sizeof buffer - 1) buffer[length++] = digits[--count];
        return *this;
    }
    void writeToStderr() const {
#if defined(_WIN32)
        ::_write(2, buffer, static_cast<unsigned>(length));
#else
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, buffer, length);
#endif
    }

private:
    char buffer[512];
    std::size_t length = 0;
};

// The private copy being mapped, kept in fixed buffers for the handler.
char privateCopyFile[4096];
char privateCopyFolder[4096];
volatile std::sig_atomic_t privateCopyNoted = 0;

#if !defined(_WIN32)
void removePrivateCopy() {
    if (!privateCopyNoted) return;
    ::unlink(privateCopyFile);
    ::rmdir(privateCopyFolder);
}
#endif

volatile std::sig_atomic_t backtraceWanted = 0;

#if !defined(_WIN32)
// The frames of this thread's stack, into the session's mirror or, unsupervised, onto stderr.
void traceStack() {
    void* addresses[CrashTrace::maxFrames];
    const int count = ::backtrace(addresses, CrashTrace::maxFrames);
    SessionMirror* mirror = sessionMirror();
    for (int i = 0; i < count; ++i) {
        Dl_info info{};
        const bool known = ::dladdr(addresses[i], &info) != 0 && info.dli_fname != nullptr;
        const auto offset =
            static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(addresses[i]) -
                                            reinterpret_cast<std::uintptr_t>(known ? info.dli_fbase : nullptr));
        const char* module = known ? info.dli_fname : "?";
        if (mirror != nullptr) {
            CrashTrace::Frame& frame = mirror->trace.frame[i];
            const std::size_t length = std::min(std::strlen(module), sizeof frame.module - 1);
            std::memcpy(frame.module, module, length);
            frame.module[length] = '\0';
            frame.offset = offset;
            mirror->trace.frames = i + 1;
            continue;
        }
        Line line;
        line << "  #" << i << " " << module << "+0x";
        char hex[17];
        int digits = 0;
        for (unsigned long long v = offset; digits == 0 || v != 0; v >>= 4) hex[digits++] = "0123456789abcdef"[v & 15];
        while (digits > 0) {
            const char digit[2] = {hex[--digits], '\0'};
            line << digit;
        }
        line << "\n";
        line.writeToStderr();
    }
}
#endif

// A forked copy of the host that crashes is not the host that made the call: it says nothing.
void writeCrashLine(int signal) {
    const PluginCallRecord& call = PluginCall::current();
    if (!call.active || call.pid != processId()) return;
    Line line;
    line << call.who << " crashed in its " << call.what;
    if (frameKnown) line << " at frame " << playingFrame;
    line << ": " << signalName(signal);
    if (std::strcmp(call.what, settingsPageCall) == 0) line << " (" << settingsPageCrashHint << ")";
    line << "\n";
    line.writeToStderr();
#if !defined(_WIN32)
    if (backtraceWanted) traceStack();
#endif
}

#if defined(_WIN32)
void onFatalSignal(int signal) {
    writeCrashLine(signal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#else
struct sigaction previous[sizeof fatalSignals / sizeof fatalSignals[0]];

void onFatalSignal(int signal) {
    writeCrashLine(signal);
    if (PluginCall::current().pid == processId()) removePrivateCopy();
    // Back to what was there before, and the signal again: it is delivered as this handler returns
    // (a fault would also recur), so the process ends as it would have without the line.
    for (std::size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
        if (fatalSignals[i] == signal) ::sigaction(signal, &previous[i], nullptr);
    }
    ::raise(signal);
}

// A plugin that overflows its stack must still get its line: the handler runs on a stack of its own.
void useSignalStack() {
    static char signalStack[64 * 1024];
    stack_t current{};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack{};
    stack.ss_sp = signalStack;
    stack.ss_size = sizeof signalStack;
    ::sigaltstack(&stack, nullptr);
}
#endif

}  // namespace

void reportPluginCrashes() {
    static const bool installed = [] {
#if defined(_WIN32)
        for (const int signal : fatalSignals) std::signal(signal, onFatalSignal);
#else
        useSignalStack();
        for (std::size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
            struct sigaction action {};
            action.sa_handler = onFatalSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_ONSTACK;
            ::sigaction(fatalSignals[i], &action, &previous[i]);
        }
#endif
        return true;
    }();
    (void)installed;
}

namespace {
double playingTime = 0.0;  // read outside signal handlers only
}  // namespace

void backtraceCrashes(bool wanted) {
#if !defined(_WIN32)
    // The first call loads what backtrace() needs, here rather than in a signal handler.
    void* warm[1];
    if (wanted) ::backtrace(warm, 1);
#endif
    backtraceWanted = wanted ? 1 : 0;
}

void notePrivateCopy(const char* file, const char* folder) {
    privateCopyNoted = 0;
    if (file == nullptr || folder == nullptr || std::strlen(file) >= sizeof privateCopyFile ||
        std::strlen(folder) >= sizeof privateCopyFolder) {
        return;
    }
    std::strcpy(privateCopyFile, file);
    std::strcpy(privateCopyFolder, folder);
    privateCopyNoted = 1;
}

std::optional<FrameMoment> notedFrame() {
    if (!frameKnown) return std::nullopt;
    return FrameMoment{static_cast<std::size_t>(playingFrame), playingTime};
}

void noteFrame(std::optional<std::size_t> frame, double t) {
    frameKnown = 0;
    playingTime = t;
    if (frame) playingFrame = static_cast<long long>(*frame);
    frameKnown = frame ? 1 : 0;
    if (SessionMirror* mirror = sessionMirror()) mirror->frame = frame ? static_cast<long long>(*frame) : -1;
}

}  // namespace simhost
