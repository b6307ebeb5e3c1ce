#include "suite/suite_command.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "backend/render_backend.h"
#include "crash/crash_report.h"
#include "crash/plugin_call.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "loader/default_plugin.h"
#include "output/atomic_file.h"
#include "output/exit_status.h"
#include "output/output_log.h"
#include "output/output_paths.h"
#include "process/child_process.h"
#include "process/shared_memory.h"
#include "process/supervisor.h"
#include "run/scenario_run.h"
#include "scenario/scenario_reader.h"
#include "suite/html_report.h"
#include "suite/junit_report.h"
#include "suite/suite_cases.h"

namespace simhost {

namespace {

using Clock = std::chrono::steady_clock;

// A signal that asked the suite to stop (SIGINT, SIGTERM, SIGHUP), or 0.
volatile std::sig_atomic_t stopSignal = 0;
void noteStop(int signal) { stopSignal = signal; }

// While a suite runs, the signals that end a process end the suite: its cases run in process groups
// of their own, which a terminal's Ctrl-C does not reach, so the suite stops them and then ends by
// the signal itself.
class StopSignals {
public:
    StopSignals() {
        struct sigaction action {};
        action.sa_handler = noteStop;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &action, &previous[i]);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() {
        for (std::size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &previous[i], nullptr);
    }
    // In a case's child: the signals as the process found them.
    static void resetInChild() {
        for (const int signal : signals) std::signal(signal, SIG_DFL);
    }
    // Once everything is stopped and cleaned up: ends the process by the signal that asked for it.
    static void endByStopSignal() {
        if (stopSignal == 0) return;
        const int signal = stopSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }

private:
    static constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction previous[std::size(signals)]{};
};

// How much of a failing case's own error output the suite shows under its line: its last lines,
// where a run says why it failed.
constexpr std::size_t shownLines = 8;

struct Running {
    std::size_t index;
    std::unique_ptr<SharedMemory<SessionMirror>> mirror;  // the case's plugin calls and frames, as it ended
    std::unique_ptr<ChildProcess> child;
};

// How the suite runs a case: as `simhost run SCENARIO --expect EXPECTED` would.
RunOptions runOptionsFor(const SuiteCase& c, const SuiteOptions& options) {
    RunOptions run;
    run.plugins = options.plugins;
    run.expect = c.expected;
    run.updateExpect = options.updateExpect;
    run.strict = options.strict;
    return run;
}

// In the child: the case run, its summary dropped and its error output to the suite.
int playCase(const SuiteCase& c, const RunOptions& run) {
    StopSignals::resetInChild();
    return runScenario(c.scenario, run, std::cout, std::cerr);
}

// A case's failed expect events, as its run said them, its first few on one line.
std::string failedExpects(const std::string& output) {
    constexpr std::string_view marker = "expect failed: ";
    constexpr std::size_t named = 3;
    std::vector<std::string> failed;
    std::size_t count = 0;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(marker)) continue;
        if (++count <= named) failed.push_back(line.substr(marker.size()));
    }
    std::string reason = fmt::format("exit status {}: {}", int{exitExpectFailed}, fmt::join(failed, "; "));
    if (count > named) reason += fmt::format(" (and {} more)", count - named);
    return reason;
}

// What a case's end means, and the line that says why, on its own above the case's output.
CaseOutcome verdictOf(const SuiteCase& c, const RunOptions& run, ChildEnd end, const SessionMirror& session,
                      double seconds, std::chrono::milliseconds timeout) {
    CaseOutcome outcome{c.scenario.string(), Verdict::Failed, seconds, {}, std::move(end.output)};
    const bool finished = session.finished;
    switch (end.kind) {
        case ChildEndKind::TimedOut:
        case ChildEndKind::Stopped:
            outcome.verdict = Verdict::Timeout;
            outcome.reason = fmt::format("no result within the case's {:.1f} s (--timeout)",
                                         std::chrono::duration<double>(timeout).count());
            break;
        case ChildEndKind::Signaled: {
            outcome.verdict = Verdict::Crashed;
            outcome.reason = fmt::format("killed by signal {} ({})", end.status, strsignal(end.status));
            const std::string line = crashLine(session, end.status);
            if (!line.empty()) outcome.reason += "; " + line;
            break;
        }
        case ChildEndKind::Exited:
            if (session.crash.reported) {
                // The crash handler wrote its line, and something after it (a sanitizer's report)
                // ended the process with a status of its own.
                outcome.verdict = Verdict::Crashed;
                outcome.reason =
                    fmt::format("{} (then exit status {})", crashLine(session, session.crash.signal), end.status);
            } else if (!finished && !session.exitReported) {
                // Ended from plugin code by a call no handler sees (_exit, exit_group).
                outcome.verdict = Verdict::Crashed;
                outcome.reason = endedLine(session, end.status);
            } else if (end.status == exitSuccess) {
                outcome.verdict = Verdict::Passed;
            } else if (end.status == exitPluginEndedProcess) {
                outcome.verdict = Verdict::Crashed;
                outcome.reason = session.call.active ? endedLine(session, end.status)
                                                     : fmt::format("a plugin ended the process (exit status {})",
                                                                   int{exitPluginEndedProcess});
            } else if (end.status == exitExpectFailed) {
                outcome.reason = failedExpects(outcome.detail);
            } else if (end.status == exitBadInput || end.status == exitPluginNotLoaded) {
                outcome.verdict = Verdict::Error;
                outcome.reason = fmt::format("exit status {}: {}", end.status, exitStatusMeaning(end.status));
            } else {
                outcome.reason = fmt::format("exit status {}: {}", end.status, exitStatusMeaning(end.status));
            }
            break;
    }
    // A case that did not finish leaves the temporary its --update-expect was writing.
    if (run.updateExpect && !finished) removeStaleTemporaries(followLinks(*run.expect));
    return outcome;
}

void printOutcome(std::ostream& out, const CaseOutcome& outcome) {
    fmt::print(out, "{:<8} {}  ({:.0f} ms)\n", suiteWord(outcome.verdict), terminalLine(outcome.name),
               outcome.seconds * 1000);
    if (outcome.verdict == Verdict::Passed) return;
    if (!outcome.reason.empty()) fmt::print(out, "    {}\n", terminalLine(outcome.reason));
    std::vector<std::string> lines;
    std::istringstream text(outcome.detail);
    for (std::string line; std::getline(text, line);) {
        lines.push_back(std::move(line));
        if (lines.size() > shownLines) lines.erase(lines.begin());
    }
    for (const std::string& line : lines) fmt::print(out, "    {}\n", terminalLine(line));
}

// Runs each case in a child of its own, `jobs` at a time, each under `timeout`, with the run options
// `runOptionsOf` gives for its index; the outcomes, in the cases' order, to `all`, each printed to
// `out` (when there is one) as soon as every case before it is done. False when a child cannot be
// started (said on `err`) or a signal asked the suite to stop: the cases still running are stopped.
bool runCases(const std::vector<SuiteCase>& cases, std::size_t jobs, std::chrono::milliseconds timeout,
              const std::function<RunOptions(std::size_t)>& runOptionsOf, std::ostream* out,
              std::vector<CaseOutcome>& all, std::ostream& err) {
    // What escapes a case's process group comes back here, to be ended with it.
    collectOrphans();
    if (out) out->flush();
    err.flush();

    std::vector<std::optional<CaseOutcome>> outcomes(cases.size());
    std::vector<Running> running;
    std::size_t next = 0;
    std::size_t printed = 0;
    const auto stopAll = [&] {
        for (Running& r : running) r.child->finish(true);
        running.clear();
        return false;
    };
    ChildOptions options;
    options.quietOutput = true;
    options.timeout = timeout;
    // Whatever the plugin starts, wherever it moves, ends with the case: even a suite killed outright.
    options.ownReaper = true;
    while (printed < cases.size()) {
        while (running.size() < jobs && next < cases.size()) {
            const SuiteCase& c = cases[next];
            const RunOptions run = runOptionsOf(next);
            auto mirror = SharedMemory<SessionMirror>::make();
            auto child =
                mirror ? ChildProcess::start(
                             options, [&](int) { return runMirrored(**mirror, [&] { return playCase(c, run); }); })
                       : nullptr;
            if (!child) {
                fmt::print(err, "test: cannot start a case: {}\n", std::strerror(errno));
                return stopAll();
            }
            running.push_back(Running{next++, std::move(mirror), std::move(child)});
        }
        std::vector<pollfd> watched;
        for (const Running& r : running) r.child->watch(watched);
        ::poll(watched.data(), watched.size(), 10);
        if (stopSignal != 0) return stopAll();
        for (auto it = running.begin(); it != running.end();) {
            if (!it->child->poll(std::chrono::milliseconds(0))) {
                ++it;
                continue;
            }
            const double seconds = std::chrono::duration<double>(Clock::now() - it->child->started()).count();
            outcomes[it->index] = verdictOf(cases[it->index], runOptionsOf(it->index), it->child->finish(),
                                            **it->mirror, seconds, timeout);
            it = running.erase(it);
        }
        // In path order, each as soon as every case before it is done.
        for (; printed < cases.size() && outcomes[printed]; ++printed) {
            if (out) printOutcome(*out, *outcomes[printed]);
        }
        if (out) out->flush();
    }
    for (auto& outcome : outcomes) all.push_back(std::move(*outcome));
    return true;
}

// Where --junit and --report would write, found unusable before any case runs: the line to say and
// the exit status.
std::optional<std::pair<std::string, int>> reportProblem(const SuiteOptions& options,
                                                         const std::vector<SuiteCase>& cases) {
    std::vector<NamedFile> outputs;
    if (options.junit) outputs.push_back({"--junit", *options.junit});
    if (options.report) outputs.push_back({"--report", *options.report / "index.html"});
    // The suite's inputs, which a report must never replace.
    std::vector<NamedFile> inputs;
    for (const auto& plugin : options.plugins) inputs.push_back({"the plugin module", plugin});
    for (const SuiteCase& c : cases) {
        inputs.push_back({"a case's scenario", c.scenario});
        inputs.push_back({"a case's expected draws", c.expected});
    }
    if (!outputs.empty()) {
        for (const SuiteCase& c : cases) {
            try {
                const Scenario scenario = readScenario(c.scenario);
                for (const auto& plugin : pluginsToLoad(options.plugins, scenario.plugins)) {
                    inputs.push_back({"a case's plugin module", plugin});
                }
            } catch (const InputError&) {
                // A scenario that cannot be read is that case's error, said when it runs; the modules it
                // names are inputs all the same.
                for (const auto& plugin : pluginsToLoad(options.plugins, namedPlugins(c.scenario))) {
                    inputs.push_back({"a case's plugin module", plugin});
                }
            }
        }
    }
    if (auto collision = findCollision(outputs, inputs, std::nullopt)) return std::pair(*collision, exitBadInput);
    if (options.report) {
        // The pictures need the renderer: without its library there is no report, and the line says why.
        std::string missing;
        if (!renderBackend(missing)) return std::pair("--report: " + missing, exitOutputFailed);
        std::error_code error;
        if (std::filesystem::exists(*options.report, error) && !std::filesystem::is_directory(*options.report, error)) {
            return std::pair(fmt::format("--report: {}: expected a folder, found a file", options.report->string()),
                             exitBadInput);
        }
        std::filesystem::create_directories(*options.report, error);
        if (error) {
            return std::pair(
                fmt::format("--report: {}: cannot create the folder: {}", options.report->string(), error.message()),
                exitOutputFailed);
        }
    }
    for (const NamedFile& output : outputs) {
        if (auto reason = unwritableReason(output.path))
            return std::pair(output.role + ": " + *reason, exitOutputFailed);
    }
    return std::nullopt;
}

// The failures run again, each with the pictures of its first differing frame and its timeline,
// into a folder of their own inside the report's, which the page is made from and which then goes.
std::optional<std::string> writeReport(const std::filesystem::path& folder, const std::vector<SuiteCase>& cases,
                                       const std::vector<CaseOutcome>& outcomes, std::size_t jobs,
                                       const SuiteOptions& options, std::ostream& err) {
    const std::filesystem::path work = folder / fmt::format(".simhost-report-{}", ::getpid());
    std::error_code error;
    std::filesystem::create_directories(work, error);
    if (error) return fmt::format("--report: {}: cannot create the folder: {}", folder.string(), error.message());
    std::vector<SuiteCase> failed;
    std::vector<std::size_t> failedIndex;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (outcomes[i].verdict != Verdict::Failed) continue;
        failed.push_back(cases[i]);
        failedIndex.push_back(i);
    }
    const auto caseFolder = [&](std::size_t i) { return work / std::to_string(failedIndex[i]); };
    for (std::size_t i = 0; i < failed.size(); ++i) std::filesystem::create_directory(caseFolder(i), error);
    const auto pictured = [&](std::size_t i) {
        RunOptions run = runOptionsFor(failed[i], options);
        run.updateExpect = false;
        run.differencePictures = caseFolder(i);
        run.timeline = caseFolder(i) / "timeline.png";
        return run;
    };
    std::vector<CaseOutcome> again;
    if (!runCases(failed, jobs, options.timeout, pictured, nullptr, again, err)) {
        std::filesystem::remove_all(work, error);
        if (stopSignal != 0) return std::nullopt;
        return "--report: the failures could not be run again for their pictures";
    }
    std::vector<ReportedCase> reported;
    for (const CaseOutcome& outcome : outcomes) reported.push_back(ReportedCase{outcome, {}, {}, {}});
    for (std::size_t i = 0; i < failed.size(); ++i) {
        ReportedCase& c = reported[failedIndex[i]];
        const auto file = [&](const char* name) -> std::optional<std::filesystem::path> {
            std::error_code missing;
            const auto path = caseFolder(i) / name;
            return std::filesystem::is_regular_file(path, missing) ? std::optional(path) : std::nullopt;
        };
        c.expectedPicture = file("expected.png");
        c.drawnPicture = file("drawn.png");
        c.timeline = file("timeline.png");
    }
    const auto written = writeHtmlReport(folder, reported);
    std::filesystem::remove_all(work, error);
    return written;
}

}  // namespace

int runSuite(const SuiteOptions& options, std::ostream& out, std::ostream& err) {
    std::vector<SuiteCase> cases;
    std::vector<std::string> skipped;
    try {
        cases =
            findSuiteCases(options.paths.empty() ? std::vector<std::filesystem::path>{"."} : options.paths, &skipped);
    } catch (const InputError& error) {
        fmt::print(err, "test: {}\n", terminalLine(error.what()));
        return exitBadInput;
    }
    for (const std::string& line : skipped) fmt::print(err, "test: {}\n", terminalLine(line));
    if (options.shard) {
        const auto shard = parseShard(*options.shard);
        if (!shard) {
            fmt::print(err, "test: --shard: expected K/N with 1 <= K <= N, found '{}'\n", echoed(*options.shard, 40));
            return exitBadInput;
        }
        const std::size_t whole = cases.size();
        cases = shardOf(cases, *shard);
        // A shard of a matrix wider than the suite may have nothing to run: it passes, and says so.
        if (cases.empty() && whole > 0) {
            fmt::print(out, "shard {}: none of the suite's {} {}\n", terminalLine(*options.shard), whole,
                       whole == 1 ? "case" : "cases");
        }
    }
    if (cases.empty() && !options.shard) {
        fmt::print(err,
                   "test: no cases: expected scenario files (NAME.json) with NAME.expected.jsonl beside them; "
                   "simhost test NAME.json --update-expect writes one\n");
        return exitBadInput;
    }
    if (const auto problem = reportProblem(options, cases)) {
        fmt::print(err, "{}\n", terminalLine(problem->first));
        return problem->second;
    }
    const std::size_t jobs = options.jobs > 0 ? options.jobs : std::max(1U, std::thread::hardware_concurrency());
    std::vector<CaseOutcome> all;
    const auto run = [&](std::size_t i) { return runOptionsFor(cases[i], options); };
    const StopSignals stopping;
    if (!runCases(cases, jobs, options.timeout, run, &out, all, err)) {
        StopSignals::endByStopSignal();
        return exitOutputFailed;
    }
    std::size_t passed = 0;
    for (const CaseOutcome& outcome : all) passed += outcome.verdict == Verdict::Passed ? 1 : 0;
    fmt::print(out, "{} passed, {} failed\n", passed, all.size() - passed);
    if (options.junit) {
        if (const auto problem = writeJunitReport(*options.junit, all)) {
            fmt::print(err, "{}\n", terminalLine(*problem));
            return exitOutputFailed;
        }
    }
    if (options.report) {
        const auto problem = writeReport(*options.report, cases, all, jobs, options, err);
        StopSignals::endByStopSignal();
        if (problem) {
            fmt::print(err, "{}\n", terminalLine(*problem));
            return exitOutputFailed;
        }
        fmt::print(out, "report: {}\n", terminalLine((*options.report / "index.html").string()));
    }
    return passed == all.size() ? exitSuccess : exitExpectationsUnmet;
}

}  // namespace simhost
