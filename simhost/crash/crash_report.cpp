#include "crash/crash_report.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "crash/plugin_call.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/syscall.h>
#include <ucontext.h>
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
    const char* text() const { return buffer; }
    void writeToStderr() const {
#if defined(_WIN32)
        ::_write(2, buffer, static_cast<unsigned>(length));
#else
        [[maybe_unused]] const auto written = ::write(STDERR_FILENO, buffer, length);
#endif
    }

private:
    char buffer[1024] = {};
    std::size_t length = 0;
};

// The crash line, composed one way for the handler (into a fixed buffer) and for a parent that
// writes it when its child could not: the plugin call that crashed, or, for a crash on a thread
// other than the host's, the module the fault was in (never the call that happened to be running).
template <typename Out>
void composeCrashLine(Out& line, const PluginCallRecord& call, long long frame, int signal, bool offThread,
                      const char* module) {
    if (offThread) {
        line << "a thread other than the host's crashed in " << (module[0] != '\0' ? "module " : "")
             << (module[0] != '\0' ? module : "code the host cannot name");
    } else {
        line << call.who << " crashed in its " << call.what;
    }
    if (frame >= 0) line << " at frame " << frame;
    line << ": " << signalName(signal);
    if (!offThread && std::strcmp(call.what, settingsPageCall) == 0) line << " (" << settingsPageCrashHint << ")";
}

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

// The host's thread: the one that installed the handlers. A crash on any other is a thread's own.
#if !defined(_WIN32)
volatile pid_t hostThread = 0;
#endif

// A forked copy of the host that crashes is not the host that made the call: it says nothing.
// One line a process: the abort that a sanitizer's report of the crash ends in is not a second crash.
volatile std::sig_atomic_t crashLineWritten = 0;

void writeCrashLine(int signal, bool offThread, const char* module) {
    const PluginCallRecord& call = PluginCall::current();
    if (call.pid != 0 && call.pid != processId()) return;
    if (!offThread && !call.active) return;
    if (crashLineWritten) return;
    crashLineWritten = 1;
    Line line;
    composeCrashLine(line, call, frameKnown ? playingFrame : -1, signal, offThread, module);
    line << "\n";
    line.writeToStderr();
    if (SessionMirror* mirror = sessionMirror()) {
        CrashRecord& crash = mirror->crash;
        crash.signal = signal;
        crash.offThread = offThread ? 1 : 0;
        std::size_t i = 0;
        for (; module[i] != '\0' && i + 1 < sizeof crash.module; ++i) crash.module[i] = module[i];
        crash.module[i] = '\0';
        crash.reported = 1;
    }
#if !defined(_WIN32)
    if (backtraceWanted) traceStack();
#endif
}

#if defined(_WIN32)
void onFatalSignal(int signal) {
    writeCrashLine(signal, false, "");
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}
#else
struct sigaction previous[sizeof fatalSignals / sizeof fatalSignals[0]];

// The module the faulting instruction is in, from the context the kernel saved.
const char* faultingModule(void* context) {
    const auto* saved = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    void* const address = reinterpret_cast<void*>(saved->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    void* const address = reinterpret_cast<void*>(saved->uc_mcontext.pc);
#else
    void* const address = nullptr;
    (void)saved;
#endif
    Dl_info info{};
    if (address == nullptr || ::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return "";
    return info.dli_fname;
}

void onFatalSignal(int signal, siginfo_t*, void* context) {
    const bool offThread = hostThread != 0 && static_cast<pid_t>(::syscall(SYS_gettid)) != hostThread;
    writeCrashLine(signal, offThread, offThread ? faultingModule(context) : "");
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
        hostThread = static_cast<pid_t>(::syscall(SYS_gettid));
        for (std::size_t i = 0; i < sizeof fatalSignals / sizeof fatalSignals[0]; ++i) {
            struct sigaction action {};
            action.sa_sigaction = onFatalSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_ONSTACK | SA_SIGINFO;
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

namespace simhost {

std::string crashLine(const SessionMirror& mirror, int signal) {
    struct Text {
        std::string text;
        Text& operator<<(const char* part) {
            text += part;
            return *this;
        }
        Text& operator<<(long long number) {
            text += std::to_string(number);
            return *this;
        }
    } line;
    const bool offThread = mirror.crash.reported && mirror.crash.offThread;
    if (!offThread && !mirror.call.active) return {};
    // The signal the handler saw, where it wrote its line: what ended the process after it (a
    // sanitizer's abort) is another.
    const int shown = mirror.crash.reported ? mirror.crash.signal : signal;
    composeCrashLine(line, mirror.call, mirror.frame, shown, offThread, const_cast<const char*>(mirror.crash.module));
    return line.text;
}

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
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
#if !defined(_WIN32)
        case SIGBUS:
            return "SIGBUS";
        case SIGKILL:
            return "SIGKILL";
        case SIGHUP:
            return "SIGHUP";
        case SIGQUIT:
            return "SIGQUIT";
        case SIGPIPE:
            return "SIGPIPE";
        case SIGALRM:
            return "SIGALRM";
        case SIGUSR1:
            return "SIGUSR1";
        case SIGUSR2:
            return "SIGUSR2";
        case SIGTRAP:
            return "SIGTRAP";
        case SIGSYS:
            return "SIGSYS";
        case SIGXCPU:
            return "SIGXCPU";
#endif
        default:
            return "a fatal signal";
    }
}

}  // namespace simhost
