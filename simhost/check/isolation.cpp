#include "check/isolation.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include <fmt/format.h>
#if !defined(_WIN32)
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace simhost {

#if !defined(_WIN32)
namespace {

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
    int channel[2];
    if (::pipe(channel) != 0) return runInProcess(check, module);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        return runInProcess(check, module);
    }
    if (child == 0) {
        ::close(channel[0]);
        const CheckResult result = runInProcess(check, module);
        writeAll(channel[1], fmt::format("{}\n{}", static_cast<int>(result.status), result.reason));
        ::close(channel[1]);
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(channel[1]);

    std::string report;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool timedOut = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timedOut = true;
            break;
        }
        pollfd waiting{channel[0], POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) {
            timedOut = ready == 0;
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child closed its end: done or dead
        report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    if (timedOut) ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) return CheckResult{CheckStatus::Timeout, fmt::format("no result within {} ms", timeout.count())};
    if (WIFSIGNALED(status)) return CheckResult{CheckStatus::Crashed, describeSignal(WTERMSIG(status))};
    const auto newline = report.find('\n');
    if (newline == std::string::npos) {
        return CheckResult{CheckStatus::Crashed,
                           fmt::format("exited with status {} before reporting", WEXITSTATUS(status))};
    }
    return CheckResult{static_cast<CheckStatus>(std::stoi(report.substr(0, newline))), report.substr(newline + 1)};
}

#endif

}  // namespace simhost
