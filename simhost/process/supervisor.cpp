#include "process/supervisor.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "crash/crash_report.h"
#include "crash/plugin_call.h"
#include "output/exit_status.h"
#if !defined(_WIN32)
#include <csignal>

#include <sys/resource.h>

#include "crash/symbolizer.h"
#include "process/child_process.h"
#include "process/shared_memory.h"
#endif

namespace simhost {

std::string endedLine(const SessionMirror& mirror, int status) {
    const PluginCallRecord& call = mirror.call;
    if (!call.active) {
        return fmt::format(
            "simhost: the session ended the process outside any plugin call, before it finished "
            "(exit status {}); exit status {}",
            status, exitPluginEndedProcess);
    }
    const std::string during = mirror.frame >= 0 ? fmt::format(" during frame {}", mirror.frame) : "";
    return fmt::format("simhost: {} ended the process{}, in its {} (exit status {}); exit status {}", call.who, during,
                       call.what, status, exitPluginEndedProcess);
}

#if defined(_WIN32)

int superviseSession(const std::function<int()>& session) { return session(); }

#else

namespace {

pid_t supervised = 0;
volatile std::sig_atomic_t forwarded = 0;

// How long the video's encoder is given to write what it held after the session ended.
constexpr std::chrono::seconds helperBound{60};

// Ctrl-C (or Ctrl-\) at the terminal: the person's, as `interrupted` keeps.
volatile std::sig_atomic_t interrupted = 0;

// A parent asked to stop passes it on: the child is the one doing the work. The terminal sends
// Ctrl-C to the child too, but a plugin may have taken the child out of its reach (setsid).
void forwardToChild(int signal) {
    if (signal == SIGINT || signal == SIGQUIT) {
        interrupted = signal;
    } else {
        forwarded = signal;
    }
    if (supervised > 0) ::kill(supervised, signal);
}

}  // namespace

int superviseSession(const std::function<int()>& session) {
    ChildOptions options;
    options.ownGroup = false;  // Ctrl-C reaches the child through the terminal
    options.captureOutput = false;
    options.exitNormally = true;
    const auto shared = SharedMemory<SessionMirror>::make();
    const auto child =
        shared ? ChildProcess::start(options, [&](int) { return runMirrored(**shared, session); }) : nullptr;
    if (!child) return session();  // no child to be had: played unsupervised, as --no-supervise
    supervised = child->pid();
    // A signal sent to this process is passed on.
    for (const int signal : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) std::signal(signal, forwardToChild);
    child->waitForEnd();
    const ChildEnd end = child->finish();
    const SessionMirror& mirror = **shared;
    supervised = 0;
    // The video's encoder writes the frames it still held when the session ended without
    // finishing it: the run's status is given once the file is whole. A signal to stop now is
    // passed on to it.
    if (mirror.finishingHelper > 0) {
        supervised = static_cast<pid_t>(mirror.finishingHelper);
        if (!awaitProcessEnd(supervised, helperBound)) {
            fmt::print(stderr, "simhost: the video encoder did not finish within {} s; the video may end early\n",
                       helperBound.count());
        }
        supervised = 0;
    }
    if (end.kind == ChildEndKind::Signaled) {
        const int signal = end.status;
        std::fflush(nullptr);
        // A plugin that blocked or ignored the signal, or raised one the handler does not take,
        // kept the child from saying what crashed: said here, from what the mirror holds. A signal
        // this process passed on is the user's, not the plugin's.
        if (interrupted == signal) {
            const std::string during = mirror.frame >= 0 ? fmt::format(" during frame {}", mirror.frame) : "";
            fmt::print(stderr, "simhost: interrupted{} ({}); exit status {}\n", during, signalName(signal),
                       128 + signal);
        } else if (!mirror.crash.reported && forwarded != signal) {
            if (const std::string line = crashLine(mirror, signal); !line.empty()) fmt::print(stderr, "{}\n", line);
        }
        // The stack the child's handler left (backtraceCrashes), each frame named here.
        const int frames = mirror.trace.frames;
        for (int i = 0; i < std::min(frames, CrashTrace::maxFrames); ++i) {
            const CrashTrace::Frame& frame = mirror.trace.frame[i];
            fmt::print(stderr, "  #{} {}\n", i, describeFrame(frame.module, frame.offset, i > 0));
        }
        // The child's core, if it left one, is the one worth having: this process leaves none.
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        std::signal(signal, SIG_DFL);
        sigset_t unblock;
        sigemptyset(&unblock);
        sigaddset(&unblock, signal);
        ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
        ::raise(signal);
        ::_exit(128 + signal);  // a signal that does not end a process by default
    }
    if (mirror.finished || mirror.exitReported) return end.status;
    std::fflush(nullptr);
    fmt::print(stderr, "{}\n", endedLine(mirror, end.status));
    return exitPluginEndedProcess;
}

#endif

}  // namespace simhost
