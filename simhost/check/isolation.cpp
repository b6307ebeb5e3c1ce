#include "check/isolation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "input/echo.h"
#include "loader/crash_report.h"

namespace simhost {

#if !defined(_WIN32)
namespace {

constexpr std::size_t capturedLimit = 64 * 1024;  // of the module's own output; the rest is read and dropped
constexpr std::size_t reasonLines = 4;

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0 && errno != EINTR) return;
        if (n > 0) done += static_cast<std::size_t>(n);
    }
}

std::string describeSignal(int signal) {
    const char* name = ::strsignal(signal);
    return fmt::format("killed by signal {} ({})", signal, name ? name : "unknown");
}

// Reads what is there without waiting; false once the pipe is closed or broken.
bool drain(int fd, std::string& into, std::size_t limit) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer,
                        std::min<std::size_t>(static_cast<std::size_t>(n), limit - std::min(limit, into.size())));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// The last few lines the module printed, escaped, for a failing check's reason.
// The line the child's crash handler wrote ("plugin X crashed in its drawable at frame 3: SIGSEGV"),
// taken out of what the child printed; empty when it wrote none.
std::string takeCrashLine(std::string& captured) {
    const auto at = captured.rfind(" crashed in its ");
    if (at == std::string::npos) return {};
    const auto begin = captured.rfind('\n', at);
    const std::size_t first = begin == std::string::npos ? 0 : begin + 1;
    const auto end = captured.find('\n', at);
    const std::size_t last = end == std::string::npos ? captured.size() : end;
    std::string line = captured.substr(first, last - first);
    captured.erase(first, std::min(captured.size(), last + 1) - first);
    return line;
}

std::string tailOf(const std::string& captured) {
    std::vector<std::string_view> lines;
    std::string_view rest(captured);
    while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        if (!line.empty()) lines.push_back(line);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
    }
    if (lines.empty()) return {};
    std::string tail;
    for (std::size_t i = lines.size() > reasonLines ? lines.size() - reasonLines : 0; i < lines.size(); ++i) {
        tail += (tail.empty() ? "" : " | ") + echoed(lines[i], 160);
    }
    return "; the module printed: " + tail;
}

// Stops the check's process group (its leader, not yet reaped, keeps the group's id from being
// reused), with anything the module started in it; returns the leader's status once every member
// is reaped. Any other child that has ended (one the module moved out of the group comes here as
// an orphan) is reaped too; one that moved out and still runs is beyond the checker's reach.
int endGroup(pid_t leader) {
    ::kill(-leader, SIGKILL);
    int status = 0;
    while (::waitpid(leader, &status, 0) < 0 && errno == EINTR) {
    }
    int other = 0;
    while (::waitpid(-leader, &other, 0) > 0 || errno == EINTR) {
    }
    while (::waitpid(-1, &other, WNOHANG) > 0) {
    }
    return status;
}

void setNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace
#endif

CheckResult runInProcess(const ConformanceCheck& check, const std::filesystem::path& module) {
    try {
        return check.run(module);
    } catch (const std::exception& error) {
        return CheckResult{CheckStatus::Failed, fmt::format("threw: {}", error.what())};
    } catch (...) {
        return CheckResult{CheckStatus::Failed, "threw an exception that is not a std::exception"};
    }
}

#if defined(_WIN32)
// No fork here: the checks run in this process, so a crash or hang of the module ends the run.
CheckResult runIsolated(const ConformanceCheck& check, const std::filesystem::path& module, std::chrono::milliseconds) {
    return runInProcess(check, module);
}
#else
CheckResult runIsolated(const ConformanceCheck& check, const std::filesystem::path& module,
                        std::chrono::milliseconds timeout) {
    // Orphans of the module's children come to this process, so that the group can be reaped whole;
    // and children must be waitable, whatever this process inherited for SIGCHLD.
    static const bool subreaper = ::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    (void)subreaper;
    ::signal(SIGCHLD, SIG_DFL);
    int result[2];
    int output[2];
    if (::pipe(result) != 0) return runInProcess(check, module);
    if (::pipe(output) != 0) {
        ::close(result[0]);
        ::close(result[1]);
        return runInProcess(check, module);
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        for (const int fd : {result[0], result[1], output[0], output[1]}) ::close(fd);
        return runInProcess(check, module);
    }
    if (child == 0) {
        ::setpgid(0, 0);
        reportPluginCrashes();
        ::close(result[0]);
        ::close(output[0]);
        ::dup2(output[1], STDOUT_FILENO);
        ::dup2(output[1], STDERR_FILENO);
        ::close(output[1]);
        const CheckResult outcome = runInProcess(check, module);
        writeAll(result[1], fmt::format("{}\n{}", static_cast<int>(outcome.status), outcome.reason));
        // Nothing of the checker's own state may run again in this copy: no flush of its
        // buffers, no destructors, no return into its loop.
        ::_exit(0);
    }
    ::setpgid(child, child);  // also here, so the group exists whichever process runs first
    ::close(result[1]);
    ::close(output[1]);
    setNonBlocking(result[0]);
    setNonBlocking(output[0]);

    std::string report;
    std::string captured;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    bool resultOpen = true;
    bool outputOpen = true;
    for (;;) {
        // The child's end, not the end of the pipes, ends the wait: a process the module
        // started may hold them open long after. It is seen without being reaped, so that its
        // pid, which names the group, cannot be taken by another process before the group is ended.
        siginfo_t ended{};
        if (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 && errno != EINTR) {
            break;
        }
        if (ended.si_pid == child) break;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting[2] = {{resultOpen ? result[0] : -1, POLLIN, 0}, {outputOpen ? output[0] : -1, POLLIN, 0}};
        const int ready = ::poll(waiting, 2, static_cast<int>(std::min<long long>(left.count(), 20)));
        if (ready < 0 && errno != EINTR) break;
        if (resultOpen) resultOpen = drain(result[0], report, capturedLimit);
        if (outputOpen) outputOpen = drain(output[0], captured, capturedLimit);
    }
    drain(result[0], report, capturedLimit);
    drain(output[0], captured, capturedLimit);
    ::close(result[0]);
    ::close(output[0]);
    const int status = endGroup(child);
    if (timedOut) {
        return CheckResult{CheckStatus::Timeout,
                           fmt::format("no result within {} ms{}", timeout.count(), tailOf(captured))};
    }
    if (WIFSIGNALED(status)) {
        // The child's own line names the callback and the frame, and the usual cause where there is one.
        const std::string line = takeCrashLine(captured);
        return CheckResult{CheckStatus::Crashed, describeSignal(WTERMSIG(status)) +
                                                     (line.empty() ? "" : "; " + echoed(line, 400)) + tailOf(captured)};
    }
    const auto newline = report.find('\n');
    if (newline == std::string::npos) {
        return CheckResult{CheckStatus::Crashed, fmt::format("exited with status {} before reporting{}",
                                                             WEXITSTATUS(status), tailOf(captured))};
    }
    CheckResult outcome{static_cast<CheckStatus>(std::stoi(report.substr(0, newline))), report.substr(newline + 1)};
    if (outcome.status != CheckStatus::Passed && outcome.status != CheckStatus::Skipped) {
        outcome.reason += tailOf(captured);
    }
    return outcome;
}

#endif

}  // namespace simhost
