#include "run/scenario_run.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "core/host.h"
#include "crash/crash_report.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "loader/default_plugin.h"
#include "output/exit_status.h"
#include "output/output_paths.h"
#include "output/standard_streams.h"
#include "render/video_limits.h"
#include "run/expected_draws.h"
#include "run/expected_update.h"
#include "run/run_outputs.h"
#include "run/run_summary.h"
#include "run/timeline.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/expectations.h"
#include "session/frame.h"
#include "session/session.h"

namespace simhost {

namespace {

// Every file the run writes, and every file it reads that an output must not land on.
std::optional<std::string> collidingFiles(const std::filesystem::path& scenarioFile,
                                          const std::vector<std::filesystem::path>& plugins,
                                          const RunOptions& options) {
    SessionFiles files = sessionFiles(options, options.config, plugins, scenarioFile);
    if (options.contactSheet) files.outputs.push_back({"--contact-sheet", *options.contactSheet});
    if (options.video) files.outputs.push_back({"--video", *options.video});
    if (options.timeline) files.outputs.push_back({"--timeline", *options.timeline});
    if (options.expect) {
        (options.updateExpect ? files.outputs : files.inputs).push_back({"--expect", *options.expect});
    }
    return findCollision(files.outputs, files.inputs, options.framesDir);
}

// What makes a run impossible before anything is read or loaded.
std::optional<std::string> optionProblem(const RunOptions& options) {
    if (options.every == 0) return "--every: expected a whole number of at least 1";
    if (options.contactSheet && !options.framesDir)
        return "--contact-sheet: needs --frames, whose renders it is made from";
    if (options.updateExpect && !options.expect) return "--update-expect: needs --expect, the file it writes";
    if (options.video && !videoFileSupported(*options.video)) {
        return fmt::format("--video: {}: expected a file name ending in .mp4 (H.264) or .webm (VP9)",
                           options.video->string());
    }
    if (options.timeline && !Timeline::supported(*options.timeline)) {
        return fmt::format("--timeline: {}: expected a file name ending in .png or .svg", options.timeline->string());
    }
    return std::nullopt;
}

// Game time as a person reads it: to the millisecond, or in powers of ten for a duration of more
// than a billion seconds (a scenario may ask for 1e300 seconds at a tiny frame rate).
std::string secondsText(double seconds) {
    return seconds < 1e9 ? fmt::format("{:.3f}", seconds) : fmt::format("{:.6g}", seconds);
}

// What the scenario asks of an output that the output cannot give: a video too large or at a rate
// the codecs cannot take.
std::optional<std::string> outputProblem(const RunOptions& options, const Scenario& scenario) {
    if (options.video) {
        if (auto problem = videoSizeProblem(scenario.screen.width, scenario.screen.height)) return problem;
        if (auto problem = videoRateProblem(scenario.fps)) return problem;
    }
    return std::nullopt;
}

// What a run has read before it loads anything: refusals here are exit 2 and touch no file.
struct RunInputs {
    Scenario scenario;
    std::vector<std::filesystem::path> plugins;
    std::optional<ExpectedDraws> expected;
    std::optional<std::vector<std::size_t>> expectFrames;  // the frames --expect holds; none: all
};

// --expect-frames as the scenario's frames, else the scenario's own expect_frames.
std::optional<std::string> chooseExpectFrames(const RunOptions& options, RunInputs& inputs) {
    const std::size_t frames = inputs.scenario.frameCount();
    if (options.expectFrames.empty()) {
        inputs.expectFrames = inputs.scenario.expectFrames;
        return std::nullopt;
    }
    for (std::size_t i = 0; i < options.expectFrames.size(); ++i) {
        const std::size_t k = options.expectFrames[i];
        if (k >= frames || (i > 0 && k <= options.expectFrames[i - 1])) {
            return fmt::format("--expect-frames: expected rising frame numbers from 0 to {}, found {} after {}",
                               frames - 1, k, i > 0 ? std::to_string(options.expectFrames[i - 1]) : "none");
        }
    }
    inputs.expectFrames = options.expectFrames;
    return std::nullopt;
}

std::optional<std::string> readInputs(const std::filesystem::path& scenarioFile, const RunOptions& options,
                                      RunInputs& inputs) {
    try {
        inputs.scenario = readScenario(scenarioFile);
    } catch (const ScenarioError& error) {
        return error.what();
    }
    inputs.plugins = pluginsToLoad(options.plugins, inputs.scenario.plugins);
    if (auto problem = optionProblem(options); problem || (problem = outputProblem(options, inputs.scenario)) ||
                                               (problem = collidingFiles(scenarioFile, inputs.plugins, options))) {
        return problem;
    }
    if (auto problem = chooseExpectFrames(options, inputs)) return problem;
    if (options.expect && !options.updateExpect) {
        std::error_code missing;
        if (!std::filesystem::exists(*options.expect, missing) && !missing) {
            return fmt::format("--expect: {}: no such file; run once with --update-expect to write it from this run",
                               options.expect->string());
        }
        try {
            inputs.expected = ExpectedDraws::read(*options.expect);
        } catch (const InputError& error) {
            return fmt::format("--expect: {}", error.what());
        }
        const LoggedDraw* outside =
            inputs.expectFrames ? inputs.expected->firstDrawOutside(*inputs.expectFrames) : nullptr;
        if (outside != nullptr) {
            return fmt::format(
                "--expect: {}: line {}: a draw of frame {}, which is not one of the frames held ({}); write the file "
                "again with --update-expect",
                options.expect->string(), outside->line, outside->frame, fmt::join(*inputs.expectFrames, ", "));
        }
    }
    if (options.updateExpect) {
        if (auto refused = ExpectedUpdate(*options.expect).refusal()) return refused;
    }
    return std::nullopt;
}

// The chart of the run, recorded frame by frame where this build draws charts and one was asked for.
class RunTimeline {
public:
    RunTimeline(const RunOptions& options, const Scenario& scenario) : options(options) {
        if (options.timeline) chart.emplace(scenario);
    }
    void record(std::size_t k, double t, const RecordingCanvas& canvas, const World& world) {
        if (chart) chart->record(k, t, canvas, world);
    }
    // False when the chart could not be written, said on `err`.
    bool write(RunOutputs& outputs, const RunSummary& summary, std::ostream& out, std::ostream& err) const {
        if (!chart) return true;
        // Every plugin that was loaded or drew, in load order.
        if (const auto error = chart->write(*outputs.renderer(), *options.timeline, summary.pluginNames())) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return false;
        }
        fmt::print(out, "timeline: {}\n", terminalLine(options.timeline->string()));
        return true;
    }

private:
    const RunOptions& options;
    std::optional<Timeline> chart;
};

// Where the run stopped early, and what its outputs hold then.
struct Stop {
    std::size_t frame;
    std::string kept;
    std::string reason = "an output could not be written";
};

// The frames, in order, each compared, summed up and rendered as it is drawn. Where it stopped, if it did.
std::optional<Stop> playFrames(RunInputs& inputs, const RunOptions& options, Session& session, RunOutputs& outputs,
                               RunSummary& summary, RunTimeline& timeline, ExpectationCheck& expectations,
                               std::ostream& err) {
    const Scenario& scenario = inputs.scenario;
    std::optional<ExpectedDraws>& expected = inputs.expected;
    const World& world = session.host.world();
    const std::size_t frames = scenario.frameCount();
    RecordingCanvas canvas(scenario.screen);
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = scenario.frameTime(k);
        const char* doing = "playing the frame";
        try {
            if (!playFrame(session.player, FrameAt{k, t}, canvas, outputs.logs(), err)) {
                return Stop{k, k == 0 ? "no whole frame" : fmt::format("frames 0 to {}", k - 1)};
            }
            keepStandardStreams();
            doing = "comparing and summing up the frame";
            for (const std::string& failed : expectations.check(k, t, canvas.calls())) {
                fmt::print(err, "{}\n", terminalLine(failed));
            }
            if (expected && (!inputs.expectFrames ||
                             std::binary_search(inputs.expectFrames->begin(), inputs.expectFrames->end(), k))) {
                expected->compareFrame(k, t, canvas.calls(), options.tolerance);
                const auto& differing = expected->firstDifferingFrame();
                if (options.differencePictures && differing && differing->frame == k &&
                    !outputs.pictureDifference(world, canvas, *differing, err)) {
                    return Stop{k, fmt::format("frames 0 to {}", k)};
                }
            }
            summary.record(k, t, canvas, world);
            doing = "recording the timeline";
            timeline.record(k, t, canvas, world);
            doing = "rendering the frame";
            if (!outputs.renderFrame(k, t, world, canvas, err)) {
                return Stop{k,
                            fmt::format("frames 0 to {} in the logs, and the rendered frames before frame {}", k, k)};
            }
        } catch (const std::bad_alloc&) {
            fmt::print(err, "out of memory while {} {}\n", doing, k);
            return Stop{k, k == 0 ? "no whole frame" : fmt::format("frames 0 to {}", k - 1),
                        fmt::format("out of memory while {}", doing)};
        }
    }
    return std::nullopt;
}

// The module lines, said before any plugin code runs a frame (a crash must not take them with it);
// the plugins' names, in load order.
std::vector<std::string> printModules(const Host& host, std::ostream& out) {
    std::vector<std::string> names;
    for (const auto& plugin : host.plugins()) {
        const PluginExportRecord& record = plugin->record();
        fmt::print(
            out, "{}\n",
            terminalLine(fmt::format("module {}: {} {} (\"{}\", API {})", plugin->path().string(), record.className,
                                     record.versionText, record.displayName, record.apiVersion)));
        names.emplace_back(record.className);
    }
    out.flush();
    std::fflush(stdout);
    return names;
}

// A run that wrote every output: success; 7 when an expect event failed; else 3 when its draws differ
// from --expect or (--strict) it logged an error line.
int verdict(const RunOptions& options, std::optional<ExpectedDraws>& expected, const ExpectationCheck& expectations,
            const Host& host, const ErrorEcho& errors, std::ostream& out, std::ostream& err) {
    int status = exitSuccess;
    if (expected) {
        expected->finish();
        if (expected->differing() > 0) {
            expected->report(err);
            status = exitExpectationsUnmet;
        } else {
            fmt::print(out, "draws match {}: {} draws\n", terminalLine(options.expect->string()),
                       expected->comparedCount());
        }
    }
    if (options.strict && host.console().errorCount() > 0) {
        fmt::print(err, "--strict: the run logged {} error {} ({} distinct)\n", host.console().errorCount(),
                   host.console().errorCount() == 1 ? "line" : "lines", errors.distinctText());
        status = exitExpectationsUnmet;
    }
    if (expectations.checkedCount() > 0) {
        fmt::print(out, "expects: {} checked, {} failed\n", expectations.checkedCount(), expectations.failedCount());
        if (expectations.failedCount() > 0) status = exitExpectFailed;
    }
    return status;
}

// --update-expect: the temporary the draws go to before they replace the file.
std::optional<int> beginUpdate(const RunOptions& options, std::optional<ExpectedUpdate>& update, std::ostream& err) {
    if (!options.updateExpect) return std::nullopt;
    update.emplace(*options.expect);
    if (const auto error = update->begin()) {
        fmt::print(err, "{}\n", terminalLine(*error));
        return exitOutputFailed;
    }
    return std::nullopt;
}

// Every output but the logs, finished before any plugin is unloaded: an onUnload that crashes or
// ends the process must not cost the video, the timeline or the summary. False when one failed.
bool finishOutputs(const std::filesystem::path& scenarioFile, const Scenario& scenario,
                   const std::optional<Stop>& stopped, RunOutputs& outputs, const RunTimeline& timeline,
                   const RunSummary& summary, const World& world, std::ostream& out, std::ostream& err) {
    if (stopped) outputs.stopRendered();
    const bool written = !stopped && outputs.finishRendered(out, err) && timeline.write(outputs, summary, out, err);
    fmt::print(out, "{}: {} frames at {:g} fps, {} s of game time\n", terminalLine(scenarioFile.string()),
               scenario.frameCount(), scenario.fps, secondsText(scenario.duration));
    summary.print(out, world);
    out.flush();
    std::fflush(stdout);
    return written;
}

// The session ended: the plugins unloaded, the logs closed, the console counted. False when a log
// or the config could not be written.
bool endSession(Session& session, RunOutputs& outputs, const std::optional<Stop>& stopped, std::size_t frames,
                std::ostream& out, std::ostream& err) {
    session.end();
    const bool written = outputs.logs().close(err) && !session.host.config().saveFailed();
    const Console& console = session.host.console();
    fmt::print(out, "console: {} lines written, {} errors, {} warnings\n", console.lineCount(), console.errorCount(),
               console.warningCount());
    session.errors.printRepeats();
    if (stopped) {
        fmt::print(err, "run stopped at frame {} of {}: {}; the outputs hold {}\n", stopped->frame, frames,
                   stopped->reason, stopped->kept);
    }
    return written;
}

}  // namespace

int runScenario(const std::filesystem::path& scenarioFile, const RunOptions& options, std::ostream& out,
                std::ostream& err) {
    RunInputs inputs;
    if (const auto problem = readInputs(scenarioFile, options, inputs)) {
        fmt::print(err, "{}\n", terminalLine(*problem));
        return exitBadInput;
    }
    const Scenario& scenario = inputs.scenario;
    std::optional<ExpectedUpdate> update;
    if (const auto failed = beginUpdate(options, update, err)) return *failed;
    // Nothing is written before every plugin is loaded; the session is made after the outputs, so
    // that what it logs while it unloads still reaches them.
    RunOutputs outputs(options, scenario.frameCount(), scenario.screen, scenario.fps,
                       update ? std::optional(update->temporary()) : std::nullopt);
    outputs.logs().expectedFrames = inputs.expectFrames;
    Session session(options, scenario, outputs.logs().consoleLog, err);
    // What the console says and what is fired from here on, loading included, an expect looks back on.
    ExpectationCheck expectations(session.host, scenario);
    if (const auto failed = session.start(options.config)) return *failed;
    if (!outputs.openVideo(err)) return exitOutputFailed;
    if (const auto failed = session.loadPlugins(inputs.plugins)) return *failed;
    if (!outputs.prepare(err)) return exitOutputFailed;
    RunSummary summary(printModules(session.host, out));
    session.player.applyCvars();

    RunTimeline timeline(options, scenario);
    const std::optional<Stop> stopped =
        playFrames(inputs, options, session, outputs, summary, timeline, expectations, err);
    noteFrame(std::nullopt);

    bool written =
        finishOutputs(scenarioFile, scenario, stopped, outputs, timeline, summary, session.host.world(), out, err);
    written = endSession(session, outputs, stopped, scenario.frameCount(), out, err) && written;
    const int status = written ? verdict(options, inputs.expected, expectations, session.host, session.errors, out, err)
                               : exitOutputFailed;
    if (update) return replaceExpected(*update, *options.expect, status == exitSuccess, status, out, err);
    return status;
}

}  // namespace simhost
