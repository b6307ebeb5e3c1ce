#include "scenario/scenario_run.h"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>
#include <fmt/ostream.h>

#if defined(SIMHOST_HAVE_PNG)
#include "canvas/png_renderer.h"
#endif
#include "cli/default_plugin.h"
#include "exit_status.h"
#include "host.h"
#include "input/echo.h"
#include "output/output_paths.h"
#include "scenario/draw_log.h"
#include "scenario/run_logs.h"
#include "scenario/run_summary.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

void showProgress(std::size_t done, std::size_t total) {
    constexpr int width = 40;
    const int filled = static_cast<int>(width * done / total);
    fmt::print(stderr, "\r[{:#<{}}{:<{}}] {:3}% frame {}/{}", "", filled, "", width - filled, 100 * done / total, done,
               total);
    if (done == total) fmt::print(stderr, "\n");
}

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

// Made, and shown to take a file, before any output is opened: a folder that cannot take
// frames must not cost the user an existing log.
std::optional<std::string> prepareFramesFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return fmt::format("{}: cannot create the frames folder: {}", folder.string(), error.message());
    const auto probe = folder / ".simhost-write-test";
    const bool writable = static_cast<bool>(std::ofstream(probe));
    std::filesystem::remove(probe, error);
    if (!writable) return fmt::format("{}: frames cannot be written into this folder", folder.string());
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
    if (options.every == 0) {
        fmt::print(err, "--every: expected a whole number of at least 1\n");
        return exitBadInput;
    }
#if !defined(SIMHOST_HAVE_PNG)
    if (options.framesDir || options.contactSheet) {
        fmt::print(err, "--frames: this build of simhost renders no PNG frames (it has no cairo)\n");
        return exitBadInput;
    }
#endif
    if (options.contactSheet && !options.framesDir) {
        fmt::print(err, "--contact-sheet: needs --frames, whose renders it is made from\n");
        return exitBadInput;
    }
    const std::filesystem::path pluginPath = options.plugin.value_or(scenario.plugin.value_or(defaultPluginPath()));
    if (const auto collision = collidingFiles(scenarioFile, pluginPath, options)) {
        fmt::print(err, "{}\n", terminalLine(*collision));
        return exitBadInput;
    }

    RunLogs logs(options.drawLog, options.consoleLog);
    Host host;
    connectConsole(host, logs.consoleLog, err);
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
    if (options.framesDir) {
        if (const auto error = prepareFramesFolder(*options.framesDir)) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
    }
    if (options.contactSheet) {
        // Written last, from the frames: found unwritable now rather than after the whole run.
        OutputLog sheet(options.contactSheet);
        const bool writable = sheet.prepare();
        sheet.abandon();
        if (!writable) {
            fmt::print(err, "{}\n", terminalLine(*sheet.failure()));
            return exitOutputFailed;
        }
    }
    if (!logs.open(err)) return exitOutputFailed;
    fmt::print(out, "module {}: {} {}\n", plugin->path().string(), plugin->record().className,
               plugin->record().versionText);
    player.applyCvars();

    RunSummary summary;
    std::vector<std::filesystem::path> rendered;
    std::vector<std::string> renderedLabels;
    std::string drawLines;
    const std::size_t frames = player.frameCount();
    std::optional<std::size_t> stoppedAt;
    for (std::size_t k = 0; k < frames && !stoppedAt; ++k) {
        player.playFrame(k);
        const double t = scenario.frameTime(k);
        const RecordingCanvas& canvas = player.canvas();
        summary.record(k, t, canvas, host.world());
        if (logs.drawLog.wanted()) {
            drawLines.clear();
            for (const DrawCall& call : canvas.calls()) appendDrawLogLine(drawLines, k, t, call);
            logs.drawLog.write(drawLines);
        }
        // Flushed every frame: a plugin that crashes later leaves every frame before it on disk.
        if (!logs.flush(err)) stoppedAt = k;
#if defined(SIMHOST_HAVE_PNG)
        if (!stoppedAt && options.framesDir && k % options.every == 0) {
            const auto file = *options.framesDir / fmt::format("frame_{:06}.png", k);
            if (const auto error = renderFramePng(host.world(), canvas, file)) {
                fmt::print(err, "{}\n", terminalLine(*error));
                stoppedAt = k;
                continue;
            }
            rendered.push_back(file);
            renderedLabels.push_back(fmt::format("t = {:.2f} s", t));
            if (options.progress && (k % std::max<std::size_t>(1, frames / 100) == 0 || k + 1 == frames)) {
                showProgress(k + 1, frames);
            }
        }
#endif
    }
    if (options.progress && options.framesDir && !stoppedAt) showProgress(frames, frames);

    fmt::print(out, "{}: {} frames at {:g} fps, {:.3f} s of game time\n", scenarioFile.string(), frames, scenario.fps,
               scenario.duration);
    summary.print(out, host.world());
    host.unloadAll();
    fmt::print(out, "console: {} lines written, {} errors\n", host.console().lineCount(), host.console().errorCount());
    const bool logsClosed = logs.close(err);
    if (stoppedAt) {
        const std::string kept =
            *stoppedAt == 0 ? "no whole frame" : fmt::format("frames 0 to {}", *stoppedAt - 1);
        fmt::print(err, "run stopped at frame {} of {}: an output could not be written; the outputs hold {}\n",
                   *stoppedAt, frames, kept);
        return exitOutputFailed;
    }
    if (!logsClosed || host.config().saveFailed()) return exitOutputFailed;

#if defined(SIMHOST_HAVE_PNG)
    if (options.contactSheet) {
        std::vector<std::filesystem::path> picked;
        std::vector<std::string> labels;
        const std::size_t wanted = std::min<std::size_t>(12, rendered.size());
        for (std::size_t i = 0; i < wanted; ++i) {
            const std::size_t index = wanted == 1 ? 0 : i * (rendered.size() - 1) / (wanted - 1);
            picked.push_back(rendered[index]);
            labels.push_back(renderedLabels[index]);
        }
        if (const auto error = writeContactSheet(picked, labels, 4, *options.contactSheet)) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
        fmt::print(out, "contact sheet: {}\n", options.contactSheet->string());
    }
#endif
    return exitSuccess;
}

}  // namespace simhost
