#include "check/isolation.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#if !defined(_WIN32)
#include <unistd.h>

#include "crash/plugin_call.h"
#include "process/child_process.h"
#include "process/shared_memory.h"
#include "process/supervisor.h"
#endif

#include "crash/crash_report.h"
#include "input/echo.h"

namespace simhost {

#if !defined(_WIN32)
namespace {

constexpr std::size_t reasonLines = 4;
// What a check's result starts with, so that bytes a module wrote into the channel are told from it.
constexpr std::string_view resultMark = "simhost-check-result\n";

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

// The last few lines the module printed, escaped, for a failing check's reason.
std::string tailOf(std::string_view captured) {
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

// The result as the child writes it: the mark, the status's number, whether hooks are on functions
// the host never fires (0 or 1), the reason, a line each.
std::string resultText(const CheckResult& result) {
    return fmt::format("{}{}\n{}\n{}", resultMark, static_cast<int>(result.status), result.unfiredHooks ? 1 : 0,
                       result.reason);
}

// The result the child wrote; nothing when something else is there (a module that wrote into the
// channel).
std::optional<CheckResult> parseResult(std::string_view text) {
    if (!text.starts_with(resultMark)) return std::nullopt;
    text.remove_prefix(resultMark.size());
    const char maximum = static_cast<char>('0' + static_cast<int>(Verdict::Error));
    if (text.size() < 4 || text[0] < '0' || text[0] > maximum || text[1] != '\n' ||
        (text[2] != '0' && text[2] != '1') || text[3] != '\n') {
        return std::nullopt;
    }
    return CheckResult{static_cast<Verdict>(text[0] - '0'), std::string(text.substr(4)), text[2] == '1'};
}

}  // namespace
#endif

CheckResult runInProcess(const ConformanceCheck& check, const std::filesystem::path& module) {
    try {
        return check.run(module);
    } catch (const std::exception& error) {
        return CheckResult{Verdict::Failed, fmt::format("threw: {}", error.what())};
    } catch (...) {
        return CheckResult{Verdict::Failed, "threw an exception that is not a std::exception"};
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
    // What escapes a check's process group comes back here, to be ended with it.
    collectOrphans();
    ChildOptions options;
    options.resultChannel = true;
    options.timeout = timeout;
    // Whatever the plugin starts, wherever it moves, ends with the check: even a checker killed outright.
    options.ownReaper = true;
    const auto shared = SharedMemory<SessionMirror>::make();
    if (!shared) return runInProcess(check, module);  // no child to be had
    const SessionMirror& mirror = **shared;
    ChildEnd end = runChild(options, [&](int channel) {
        return runMirrored(**shared, [&] {
            reportPluginCrashes();
            const CheckResult outcome = runInProcess(check, module);
            writeAll(channel, resultText(outcome));
            return 0;
        });
    });
    if (end.status < 0 && end.kind == ChildEndKind::Exited) return runInProcess(check, module);  // no child
    switch (end.kind) {
        case ChildEndKind::TimedOut:
        case ChildEndKind::Stopped:
            return CheckResult{Verdict::Timeout,
                               fmt::format("no result within {} ms{}", timeout.count(), tailOf(end.output))};
        case ChildEndKind::Signaled: {
            // The crash as the child's handler recorded it (or as it would have, had the module let it run).
            const std::string line = crashLine(mirror, end.status);
            if (!line.empty()) {
                if (const auto at = end.output.find(line + "\n"); at != std::string::npos) {
                    end.output.erase(at, line.size() + 1);
                }
            }
            return CheckResult{
                Verdict::Crashed,
                describeSignal(end.status) + (line.empty() ? "" : "; " + echoed(line, 400)) + tailOf(end.output)};
        }
        case ChildEndKind::Exited:
            break;
    }
    if (!mirror.finished) {
        return CheckResult{Verdict::Crashed, fmt::format("{}{}", endedLine(mirror, end.status), tailOf(end.output))};
    }
    auto outcome = parseResult(end.result);
    if (!outcome) {
        return CheckResult{Verdict::Failed, "the module wrote into the checker's result channel" + tailOf(end.output)};
    }
    if (outcome->status != Verdict::Passed && outcome->status != Verdict::Skipped) {
        outcome->reason += tailOf(end.output);
    }
    return *outcome;
}

#endif

}  // namespace simhost
