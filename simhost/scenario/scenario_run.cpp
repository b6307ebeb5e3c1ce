#include "scenario/scenario_run.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "exit_status.h"
#include "host.h"
#include "input/echo.h"
#include "loader/default_plugin.h"
#include "output/output_paths.h"
#include "scenario/frame_step.h"
#include "scenario/run_outputs.h"
#include "scenario/run_summary.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

// Every file the run writes, and every file it reads that an output must not land on.
std::optional<std::string> collidingFiles(const std::filesystem::path& scenarioFile,
                                          const std::filesystem::path& pluginPath, const RunOptions& options) {
    std::vector<NamedFile> outputs;
    if (options.drawLog) outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) outputs.push_back({"--console-log", *options.consoleLog});
    if (options.contactSheet) outputs.push_back({"--contact-sheet", *options.contactSheet});
    if (options.config) outputs.push_back({"--config", *options.config});  // read, and written on exit
    const std::vector<NamedFile> inputs = {{"the scenario", scenarioFile}, {"the plugin module", pluginPath}};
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
    return std::nullopt;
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
    const std::filesystem::path pluginPath = options.plugin.value_or(scenario.plugin.value_or(defaultPluginPath()));
    if (auto problem = optionProblem(options);
        problem || (problem = collidingFiles(scenarioFile, pluginPath, options))) {
        fmt::print(err, "{}\n", terminalLine(*problem));
        return exitBadInput;
    }

    const std::size_t frames = scenario.frameCount();
    RunOutputs outputs(options, frames);
    Host host;
    connectConsole(host, outputs.logs().consoleLog, err);
    if (options.config) {
        if (const auto refused = host.useConfig(*options.config)) {
            fmt::print(err, "--config: {}\n", terminalLine(*refused));
            return exitBadInput;
        }
    }
    ScenarioPlayer player(host, scenario);
    const LoadedPlugin* plugin = nullptr;
    try {
        plugin = &host.loadPlugin(pluginPath);
    } catch (const PluginLoadError&) {
        return exitPluginNotLoaded;
    }
    if (!outputs.prepare(err)) return exitOutputFailed;
    fmt::print(out, "module {}: {} {}\n", plugin->path().string(), plugin->record().className,
               plugin->record().versionText);
    player.applyCvars();

    RunSummary summary;
    RecordingCanvas canvas(scenario.screen);
    // Where the run stopped, and what the outputs hold then.
    std::optional<std::size_t> stoppedAt;
    std::string kept;
    for (std::size_t k = 0; k < frames && !stoppedAt; ++k) {
        const double t = scenario.frameTime(k);
        if (!stepFrame(player, k, t, ViewFrom::Scenario, canvas, outputs.logs(), err)) {
            stoppedAt = k;
            kept = k == 0 ? "no whole frame" : fmt::format("frames 0 to {}", k - 1);
            break;
        }
        summary.record(k, t, canvas, host.world());
        if (!outputs.renderFrame(k, t, host.world(), canvas, err)) {
            stoppedAt = k;
            kept = fmt::format("frames 0 to {} in the logs, and the rendered frames before frame {}", k, k);
        }
    }

    fmt::print(out, "{}: {} frames at {:g} fps, {:.3f} s of game time\n", scenarioFile.string(), frames, scenario.fps,
               scenario.duration);
    summary.print(out, host.world());
    host.unloadAll();
    fmt::print(out, "console: {} lines written, {} errors\n", host.console().lineCount(), host.console().errorCount());
    if (stoppedAt) {
        outputs.logs().close(err);
        fmt::print(err, "run stopped at frame {} of {}: an output could not be written; the outputs hold {}\n",
                   *stoppedAt, frames, kept);
        return exitOutputFailed;
    }
    return outputs.finish(out, err) && !host.config().saveFailed() ? exitSuccess : exitOutputFailed;
}

}  // namespace simhost
