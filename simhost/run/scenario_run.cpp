#include "run/scenario_run.h"

#include <cstdio>
#include <new>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "core/exit_status.h"
#include "core/host.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "loader/crash_report.h"
#include "loader/default_plugin.h"
#include "output/output_paths.h"
#include "run/error_echo.h"
#include "run/expected_draws.h"
#include "run/expected_update.h"
#include "run/frame_step.h"
#include "run/run_outputs.h"
#include "run/run_summary.h"
#if defined(SIMHOST_HAVE_PNG)
#include "run/timeline.h"
#endif
#include "render/video_limits.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

// Every file the run writes, and every file it reads that an output must not land on.
std::optional<std::string> collidingFiles(const std::filesystem::path& scenarioFile,
                                          const std::vector<std::filesystem::path>& plugins,
                                          const RunOptions& options) {
    std::vector<NamedFile> outputs;
    if (options.drawLog) outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) outputs.push_back({"--console-log", *options.consoleLog});
    if (options.contactSheet) outputs.push_back({"--contact-sheet", *options.contactSheet});
    if (options.video) outputs.push_back({"--video", *options.video});
    if (options.timeline) outputs.push_back({"--timeline", *options.timeline});
    if (options.config) outputs.push_back({"--config", *options.config});  // read, and written on exit
    std::vector<NamedFile> inputs = {{"the scenario", scenarioFile}};
    for (const auto& plugin : plugins) inputs.push_back({"the plugin module", plugin});
    if (options.expect) (options.updateExpect ? outputs : inputs).push_back({"--expect", *options.expect});
    return findCollision(outputs, inputs, options.framesDir);
}

// What makes a run impossible before anything is read or loaded.
std::optional<std::string> optionProblem(const RunOptions& options) {
    if (options.every == 0) return "--every: expected a whole number of at least 1";
#if !defined(SIMHOST_HAVE_PNG)
    if (options.framesDir || options.contactSheet) {
        return "--frames: this build of simhost renders no PNG frames (it has no cairo)";
    }
#endif
    if (options.contactSheet && !options.framesDir)
        return "--contact-sheet: needs --frames, whose renders it is made from";
    if (options.updateExpect && !options.expect) return "--update-expect: needs --expect, the file it writes";
#if defined(SIMHOST_HAVE_VIDEO)
    if (options.video && !videoFileSupported(*options.video)) {
        return fmt::format("--video: {}: expected a file name ending in .mp4 (H.264) or .webm (VP9)",
                           options.video->string());
    }
#else
    if (options.video) return "--video: this build of simhost writes no video (it has no FFmpeg)";
#endif
#if defined(SIMHOST_HAVE_PNG)
    if (options.timeline && !Timeline::supported(*options.timeline)) {
        return fmt::format("--timeline: {}: expected a file name ending in .png or .svg", options.timeline->string());
    }
#else
    if (options.timeline) return "--timeline: this build of simhost draws no charts (it has no cairo)";
#endif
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
#if defined(SIMHOST_HAVE_VIDEO)
    if (options.video) {
        if (auto problem = videoSizeProblem(scenario.screen.width, scenario.screen.height)) return problem;
        if (auto problem = videoRateProblem(scenario.fps)) return problem;
    }
#else
    (void)options, (void)scenario;
#endif
    return std::nullopt;
}

// What a run has read before it loads anything: refusals here are exit 2 and touch no file.
struct RunInputs {
    Scenario scenario;
    std::vector<std::filesystem::path> plugins;
    std::optional<ExpectedDraws> expected;
};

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
    }
    if (options.updateExpect) {
        if (auto refused = ExpectedUpdate(*options.expect).refusal()) return refused;
    }
    return std::nullopt;
}

// Where the run stopped early, and what its outputs hold then.
struct Stop {
    std::size_t frame;
    std::string kept;
    std::string reason = "an output could not be written";
};

// The frames, in order, each compared, summed up and rendered as it is drawn. Where it stopped, if it did.
template <typename RecordTimeline>
std::optional<Stop> playFrames(const RunInputs& inputs, const RunOptions& options, ScenarioPlayer& player, Host& host,
                               RunOutputs& outputs, RunSummary& summary, const RecordTimeline& recordTimeline,
                               std::optional<ExpectedDraws>& expected, std::ostream& err) {
    const Scenario& scenario = inputs.scenario;
    const std::size_t frames = scenario.frameCount();
    RecordingCanvas canvas(scenario.screen);
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = scenario.frameTime(k);
        const char* doing = "playing the frame";
        try {
            if (!stepFrame(player, k, t, ViewFrom::Scenario, canvas, outputs.logs(), err)) {
                return Stop{k, k == 0 ? "no whole frame" : fmt::format("frames 0 to {}", k - 1)};
            }
            doing = "comparing and summing up the frame";
            if (expected) {
                expected->compareFrame(k, t, canvas.calls(), options.tolerance);
                const auto& differing = expected->firstDifferingFrame();
                if (options.differencePictures && differing && differing->frame == k &&
                    !outputs.pictureDifference(host.world(), canvas, *differing, err)) {
                    return Stop{k, fmt::format("frames 0 to {}", k)};
                }
            }
            summary.record(k, t, canvas, host.world());
            doing = "recording the timeline";
            recordTimeline(k, t, canvas);
            doing = "rendering the frame";
            if (!outputs.renderFrame(k, t, host.world(), canvas, err)) {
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

// A run that wrote every output: success, or 3 when its draws differ from --expect or (--strict) it
// logged an error line.
int verdict(const RunOptions& options, std::optional<ExpectedDraws>& expected, const Host& host,
            const ErrorEcho& errors, std::ostream& out, std::ostream& err) {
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
    return status;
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
    const std::size_t frames = scenario.frameCount();

    // Set up: the outputs (nothing written yet), the host, its config, the plugins, then every output at once.
    // The host is made last: what it logs while it unloads still reaches the outputs.
    std::optional<ExpectedUpdate> update;
    if (options.updateExpect) {
        update.emplace(*options.expect);
        if (const auto error = update->begin()) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
    }
    RunOutputs outputs(options, frames, scenario.screen, scenario.fps,
                       update ? std::optional(update->temporary()) : std::nullopt);
    ErrorEcho errors(err);
    Host host;
    connectConsole(host, outputs.logs().consoleLog, errors, options.consoleLogFrames);
    if (options.config) {
        if (const auto refused = host.useConfig(*options.config)) {
            fmt::print(err, "--config: {}\n", terminalLine(*refused));
            return exitBadInput;
        }
    }
    ScenarioPlayer player(host, scenario);
    player.echoCommands(options.consoleLogFrames);
    reportPluginCrashes();
    backtraceCrashes(options.backtrace);
    try {
        for (const auto& plugin : inputs.plugins) host.loadPlugin(plugin);
    } catch (const PluginLoadError&) {
        return exitPluginNotLoaded;
    }
    if (!outputs.prepare(err)) return exitOutputFailed;
    RunSummary summary(printModules(host, out));
    player.applyCvars();

    // The loop.
    std::optional<ExpectedDraws>& expected = inputs.expected;
#if defined(SIMHOST_HAVE_PNG)
    std::optional<Timeline> timeline;
    if (options.timeline) timeline.emplace(scenario);
    const auto recordTimeline = [&](std::size_t k, double t, const RecordingCanvas& canvas) {
        if (timeline) timeline->record(k, t, canvas, host.world());
    };
#else
    const auto recordTimeline = [](std::size_t, double, const RecordingCanvas&) {};
#endif
    const std::optional<Stop> stopped =
        playFrames(inputs, options, player, host, outputs, summary, recordTimeline, expected, err);
    noteFrame(std::nullopt);

    // The report. Every output but the logs is finished before any plugin is unloaded: an onUnload
    // that crashes or ends the process must not cost the video, the timeline or the summary.
    if (stopped) outputs.stopRendered();
    bool written = !stopped && outputs.finishRendered(out, err);
#if defined(SIMHOST_HAVE_PNG)
    if (written && timeline) {
        // Every plugin that was loaded or drew, in load order.
        if (const auto error = timeline->write(*outputs.renderer(), *options.timeline, summary.pluginNames())) {
            fmt::print(err, "{}\n", terminalLine(*error));
            written = false;
        } else {
            fmt::print(out, "timeline: {}\n", terminalLine(options.timeline->string()));
        }
    }
#endif
    fmt::print(out, "{}: {} frames at {:g} fps, {} s of game time\n", terminalLine(scenarioFile.string()), frames,
               scenario.fps, secondsText(scenario.duration));
    summary.print(out, host.world());
    out.flush();
    std::fflush(stdout);
    host.unloadAll();
    written = outputs.logs().close(err) && written && !host.config().saveFailed();
    fmt::print(out, "console: {} lines written, {} errors, {} warnings\n", host.console().lineCount(),
               host.console().errorCount(), host.console().warningCount());
    errors.printRepeats();
    if (stopped) {
        fmt::print(err, "run stopped at frame {} of {}: {}; the outputs hold {}\n", stopped->frame, frames,
                   stopped->reason, stopped->kept);
    }
    if (!written) {
        if (update) return replaceExpected(*update, *options.expect, false, exitOutputFailed, out, err);
        return exitOutputFailed;
    }

    const int status = verdict(options, expected, host, errors, out, err);
    if (update) return replaceExpected(*update, *options.expect, status == exitSuccess, status, out, err);
    return status;
}

}  // namespace simhost
