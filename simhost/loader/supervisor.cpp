#include "loader/supervisor.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include <fmt/format.h>

#include "loader/plugin_call.h"
#if !defined(_WIN32)
#include "loader/symbolizer.h"
#endif

#if !defined(_WIN32)
#include <cerrno>
#include <csignal>

#include <cstring>

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace simhost {

#if defined(_WIN32)

int superviseSession(const std::function<int()>& session) { return session(); }

#else

namespace {

pid_t supervised = 0;

// No status of the session's own: the parent could not see how it ended.
constexpr int exitStatusUnknown = 1;

// A parent asked to stop passes it on: the child is the one doing the work.
void forwardToChild(int signal) {
    if (supervised > 0) ::kill(supervised, signal);
}

// The line for a child that ended without finishing and without saying why itself.
std::string endedLine(const SessionMirror& mirror, int status) {
    const PluginCallRecord& call = mirror.call;
    if (!call.active) {
        return fmt::format(
            "simhost: the session ended the process outside any plugin call, before it finished "
            "(exit status {}); exit status {}",
            status, pluginEndedProcessStatus);
    }
    const std::string during = mirror.frame >= 0 ? fmt::format(" during frame {}", mirror.frame) : "";
    return fmt::format("simhost: {} ended the process{}, in its {} (exit status {}); exit status {}", call.who, during,
                       call.what, status, pluginEndedProcessStatus);
}

}  // namespace

int superviseSession(const std::function<int()>& session) {
    void* shared = ::mmap(nullptr, sizeof(SessionMirror), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return session();  // no memory to share: played unsupervised, as --no-supervise
    auto* mirror = new (shared) SessionMirror();
    std::cout.flush();
    std::fflush(nullptr);
    // The child must be waitable, whatever this process inherited for SIGCHLD.
    std::signal(SIGCHLD, SIG_DFL);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::munmap(shared, sizeof(SessionMirror));
        return session();
    }
    if (child == 0) {
        // A parent that is killed takes its child along.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(1);  // the parent is gone already
        mirrorSessionInto(mirror);
        const int status = session();
        mirror->finished = 1;
        return status;
    }
    supervised = child;
    // Ctrl-C reaches the child through the terminal; a signal sent to this process is passed on.
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    for (const int signal : {SIGTERM, SIGHUP}) std::signal(signal, forwardToChild);
    int raw = 0;
    pid_t waited = 0;
    while ((waited = ::waitpid(child, &raw, 0)) < 0 && errno == EINTR) {
    }
    if (waited < 0) {
        fmt::print(stderr, "simhost: cannot learn how the session ended: {}\n", std::strerror(errno));
        return exitStatusUnknown;
    }
    if (WIFSIGNALED(raw)) {
        const int signal = WTERMSIG(raw);
        std::fflush(nullptr);
        // The stack the child's handler left (backtraceCrashes), each frame named here.
        const int frames = mirror->trace.frames;
        for (int i = 0; i < std::min(frames, CrashTrace::maxFrames); ++i) {
            const CrashTrace::Frame& frame = mirror->trace.frame[i];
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
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1;
    if (mirror->finished || mirror->exitReported) return status;
    std::fflush(nullptr);
    fmt::print(stderr, "{}\n", endedLine(*mirror, status));
    return pluginEndedProcessStatus;
}

#endif

}  // namespace simhost
