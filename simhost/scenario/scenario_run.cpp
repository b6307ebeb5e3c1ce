/*
 * Runs one scenario file from start to finish and turns the outcome into an exit status.
 * runScenario checks things in a fixed order: the scenario parses, the options fit together, no
 * output lands on an input, any --expect file parses, the config is accepted, every plugin loads
 * and every output can be prepared. Each refusal prints one line and returns before the first
 * frame. Then each frame is stepped, compared, summarised, charted and rendered, stopping at the
 * first output that fails. After the loop come the summary, the written outputs and the checks for
 * --expect and --strict; with --update-expect the new expected file replaces the old only when all
 * of them passed.
 */
#include "scenario/scenario_run.h"

#include <cstdio>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "exit_status.h"
#include "host.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "loader/crash_report.h"
#include "loader/default_plugin.h"
#include "output/output_paths.h"
#include "scenario/error_echo.h"
#include "scenario/expected_draws.h"
#include "scenario/frame_step.h"
#include "scenario/run_outputs.h"
#include "scenario/run_summary.h"
#if defined(SIMHOST_HAVE_PNG)
#include "scenario/timeline.h"
#endif
#if defined(SIMHOST_HAVE_VIDEO)
#include "render/video_encoder.h"
#endif
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

// Every file the run writes, and every file it reads that an output must not land on.
std::optional<std::string> collidingFiles(const std::filesystem::path& scenarioFile,
                                          const std::vector<std::filesystem::path>& plugins,
                                          const RunOptions& options) {
    // Outputs may not collide with each other or with any input; the frames directory is passed
    // along for findCollision to check as well.
    std::vector<NamedFile> outputs;
    if (options.drawLog) outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) outputs.push_back({"--console-log", *options.consoleLog});
    if (options.contactSheet) outputs.push_back({"--contact-sheet", *options.contactSheet});
    if (options.video) outputs.push_back({"--video", *options.video});
    if (options.timeline) outputs.push_back({"--timeline", *options.timeline});
    if (options.config) outputs.push_back({"--config", *options.config});  // read, and written on exit
    std::vector<NamedFile> inputs = {{"the scenario", scenarioFile}};
    for (const auto& plugin : plugins) inputs.push_back({"the plugin module", plugin});
    // With --update-expect this file is written, so it joins the outputs; otherwise it is only
    // read and joins the inputs, where no output may land on it.
    if (options.expect) (options.updateExpect ? outputs : inputs).push_back({"--expect", *options.expect});
    return findCollision(outputs, inputs, options.framesDir);
}

// What makes a run impossible before anything is read or loaded.
std::optional<std::string> optionProblem(const RunOptions& options) {
    // The checks run in this order, and only the first problem found is reported.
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
    if (options.video && !VideoEncoder::supported(*options.video)) {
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

// The new expected draws replace the old only after a run that succeeded.
int replaceExpected(const std::filesystem::path& expected, bool succeeded, std::ostream& out, std::ostream& err,
                    int status) {
    std::error_code error;
    if (!succeeded) {
        // The half-written file beside the expected one is removed, with any error swallowed by
        // the error_code. The old expected file stays untouched, and the caller's status is passed
        // back unchanged.
        std::filesystem::remove(updatingPath(expected), error);
        fmt::print(err, "--update-expect: {} left as it was: the run did not succeed\n",
                   terminalLine(expected.string()));
        return status;
    }
    // The error_code overload keeps a failed rename from throwing; such a failure turns even a
    // successful run into exitOutputFailed.
    std::filesystem::rename(updatingPath(expected), expected, error);
    if (error) {
        fmt::print(err, "{}: cannot be replaced: {}\n", terminalLine(expected.string()), error.message());
        return exitOutputFailed;
    }
    fmt::print(out, "expected draws written: {}\n", terminalLine(expected.string()));
    return status;
}

}  // namespace

int runScenario(const std::filesystem::path& scenarioFile, const RunOptions& options, std::ostream& out,
                std::ostream& err) {
    Scenario scenario;
    try {
        scenario = readScenario(scenarioFile);
    } catch (const ScenarioError& error) {
        fmt::print(err, "{}\n", terminalLine(error.what()));
        return exitBadInput;
    }
    // The plugins come from both the command line and the scenario's own list. They are resolved
    // before the checks because collidingFiles must see them as inputs.
    const std::vector<std::filesystem::path> plugins = pluginsToLoad(options.plugins, scenario.plugins);
    // The option check runs first. problem is assigned from the collision check only when the
    // option check found nothing, so exactly one line is printed either way.
    if (auto problem = optionProblem(options); problem || (problem = collidingFiles(scenarioFile, plugins, options))) {
        fmt::print(err, "{}\n", terminalLine(*problem));
        return exitBadInput;
    }
    std::optional<ExpectedDraws> expected;
    // With --update-expect the old file is not read at all, since it is about to be replaced. That
    // leaves only --strict able to block the replacement.
    if (options.expect && !options.updateExpect) {
        try {
            expected = ExpectedDraws::read(*options.expect);
        } catch (const InputError& error) {
            fmt::print(err, "--expect: {}\n", terminalLine(error.what()));
            return exitBadInput;
        }
    }

    const std::size_t frames = scenario.frameCount();
    RunOutputs outputs(options, frames, scenario.screen, scenario.fps);
    Host host;
    ErrorEcho errors(err);
    connectConsole(host, outputs.logs().consoleLog, errors);
    if (options.config) {
        if (const auto refused = host.useConfig(*options.config)) {
            fmt::print(err, "--config: {}\n", terminalLine(*refused));
            return exitBadInput;
        }
    }
    ScenarioPlayer player(host, scenario);
    reportPluginCrashes();
    try {
        for (const auto& plugin : plugins) host.loadPlugin(plugin);
    } catch (const PluginLoadError&) {
        // Nothing is printed on this path; the exit status alone tells the caller that a plugin
        // did not load.
        return exitPluginNotLoaded;
    }
    // Outputs are prepared only after every plugin has loaded, so a run refused over a plugin
    // returns before prepare is ever called.
    if (!outputs.prepare(err)) return exitOutputFailed;
    std::vector<std::string> names;
    for (const auto& plugin : host.plugins()) {
        const PluginExportRecord& record = plugin->record();
        fmt::print(
            out, "{}\n",
            terminalLine(fmt::format("module {}: {} {} (\"{}\", API {})", plugin->path().string(), record.className,
                                     record.versionText, record.displayName, record.apiVersion)));
        // The class names, in load order, are the plugins RunSummary reports on.
        names.emplace_back(record.className);
    }
    // Said before any plugin code runs a frame: a crash must not take the module lines with it.
    out.flush();
    // Both out and the C stdout buffer are flushed, so neither is still holding the module lines
    // when plugin code first runs.
    std::fflush(stdout);
    player.applyCvars();

    RunSummary summary(names);
#if defined(SIMHOST_HAVE_PNG)
    std::optional<Timeline> timeline;
    if (options.timeline) timeline.emplace(scenario);
#endif
    RecordingCanvas canvas(scenario.screen);
    // Where the run stopped, and what the outputs hold then.
    std::optional<std::size_t> stoppedAt;
    std::string kept;
    // stoppedAt ends the loop after a render failure. A step failure leaves at once through break,
    // before frame k is compared, summarised, charted or rendered.
    for (std::size_t k = 0; k < frames && !stoppedAt; ++k) {
        const double t = scenario.frameTime(k);
        if (!stepFrame(player, k, t, ViewFrom::Scenario, canvas, outputs.logs(), err)) {
            stoppedAt = k;
            // Example: a step failure at frame 3 keeps "frames 0 to 2"; at frame 0 no whole frame
            // was made.
            kept = k == 0 ? "no whole frame" : fmt::format("frames 0 to {}", k - 1);
            break;
        }
        if (expected) expected->compareFrame(k, t, canvas.calls(), options.tolerance);
        summary.record(k, t, canvas, host.world());
#if defined(SIMHOST_HAVE_PNG)
        if (timeline) timeline->record(k, t, canvas, host.world());
#endif
        // Frame k has already been logged, compared and summarised when its render fails, so the
        // logs hold it but the rendered frames stop before it. For example, a failure at frame 5
        // reads "frames 0 to 5 in the logs, and the rendered frames before frame 5".
        if (!outputs.renderFrame(k, t, host.world(), canvas, err)) {
            stoppedAt = k;
            kept = fmt::format("frames 0 to {} in the logs, and the rendered frames before frame {}", k, k);
        }
    }
    // noteFrame is given no frame once the loop ends, because the summary and unloading that
    // follow run outside any frame.
    noteFrame(std::nullopt);

    fmt::print(out, "{}: {} frames at {:g} fps, {:.3f} s of game time\n", terminalLine(scenarioFile.string()), frames,
               scenario.fps, scenario.duration);
    summary.print(out, host.world());
    // Plugins are unloaded before the console counts are printed, so lines logged while unloading
    // are counted too.
    host.unloadAll();
    fmt::print(out, "console: {} lines written, {} errors\n", host.console().lineCount(), host.console().errorCount());
    errors.printRepeats();
    if (stoppedAt) {
        // On this path outputs.finish and the timeline are skipped; only the logs are closed.
        outputs.logs().close(err);
        fmt::print(err, "run stopped at frame {} of {}: an output could not be written; the outputs hold {}\n",
                   *stoppedAt, frames, kept);
        if (options.updateExpect) return replaceExpected(*options.expect, false, out, err, exitOutputFailed);
        return exitOutputFailed;
    }
    // A config the host could not save on exit fails the run just as one of the run's own files
    // would.
    bool written = outputs.finish(out, err) && !host.config().saveFailed();
#if defined(SIMHOST_HAVE_PNG)
    // The timeline is written only when every other output was; a failure to write it still fails
    // the run.
    if (written && timeline) {
        // Every plugin that was loaded or drew, in load order.
        if (const auto error = timeline->write(*options.timeline, summary.pluginNames())) {
            fmt::print(err, "{}\n", terminalLine(*error));
            written = false;
        } else {
            fmt::print(out, "timeline: {}\n", terminalLine(options.timeline->string()));
        }
    }
#endif
    if (!written) {
        if (options.updateExpect) return replaceExpected(*options.expect, false, out, err, exitOutputFailed);
        return exitOutputFailed;
    }

    // A draw mismatch and errors under --strict both give exitExpectationsUnmet, and both are
    // reported when both happen.
    int status = exitSuccess;
    if (expected) {
        expected->finish();
        if (expected->differing() > 0) {
            expected->report(err);
            status = exitExpectationsUnmet;
        } else {
            fmt::print(out, "draws match {}: {} draws\n", options.expect->string(), expected->comparedCount());
        }
    }
    if (options.strict && host.console().errorCount() > 0) {
        fmt::print(err, "--strict: the run logged {} error lines ({} distinct)\n", host.console().errorCount(),
                   errors.distinctText());
        status = exitExpectationsUnmet;
    }
    // Only exitSuccess lets the new expected draws replace the old; any other status discards
    // them.
    if (options.updateExpect) return replaceExpected(*options.expect, status == exitSuccess, out, err, status);
    return status;
}

}  // namespace simhost
