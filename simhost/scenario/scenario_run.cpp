#include "scenario/scenario_run.h"

#include <cstdio>
#include <memory>

#include <fmt/format.h>
#include <fmt/ostream.h>

#if defined(SIMHOST_HAVE_PNG)
#include "canvas/png_renderer.h"
#endif
#include "cli/default_plugin.h"
#include "host.h"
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

}  // namespace

int runScenario(const std::filesystem::path& scenarioFile, const RunOptions& options, std::ostream& out,
                std::ostream& err) {
    Scenario scenario;
    try {
        scenario = readScenario(scenarioFile);
    } catch (const ScenarioError& error) {
        fmt::print(err, "{}\n", error.what());
        return 2;
    }
    if (options.every == 0) {
        fmt::print(err, "--every: expected a whole number of at least 1\n");
        return 2;
    }
#if !defined(SIMHOST_HAVE_PNG)
    if (options.framesDir || options.contactSheet) {
        fmt::print(err, "--frames: this build of simhost renders no PNG frames (it has no cairo)\n");
        return 2;
    }
#endif
    if (options.contactSheet && !options.framesDir) {
        fmt::print(err, "--contact-sheet: needs --frames, whose renders it is made from\n");
        return 2;
    }
    if (options.framesDir) {
        std::error_code error;
        std::filesystem::create_directories(*options.framesDir, error);
        if (error) {
            fmt::print(err, "{}: cannot create the frames folder: {}\n", options.framesDir->string(), error.message());
            return 2;
        }
    }
    std::optional<RunLogs> logs = openRunLogs(options.drawLog, options.consoleLog, err);
    if (!logs) return 2;
    std::FILE* drawLog = logs->drawLog.get();

    Host host;
    connectConsole(host, logs->consoleLog.get(), err);
    if (options.config) host.useConfig(*options.config);

    ScenarioPlayer player(host, scenario);
    const std::filesystem::path pluginPath = options.plugin.value_or(scenario.plugin.value_or(defaultPluginPath()));
    try {
        host.loadPlugin(pluginPath);
    } catch (const PluginLoadError&) {
        return 1;
    }
    player.applyCvars();

    RunSummary summary;
    std::vector<std::filesystem::path> rendered;
    std::vector<std::string> renderedLabels;
    std::string drawLines;
    const std::size_t frames = player.frameCount();
    for (std::size_t k = 0; k < frames; ++k) {
        player.playFrame(k);
        const double t = scenario.frameTime(k);
        const RecordingCanvas& canvas = player.canvas();
        summary.record(k, t, canvas, host.world());
        if (drawLog) {
            drawLines.clear();
            for (const DrawCall& call : canvas.calls()) appendDrawLogLine(drawLines, k, t, call);
            std::fwrite(drawLines.data(), 1, drawLines.size(), drawLog);
        }
#if defined(SIMHOST_HAVE_PNG)
        if (options.framesDir && k % options.every == 0) {
            const auto file = *options.framesDir / fmt::format("frame_{:06}.png", k);
            if (const auto error = renderFramePng(host.world(), canvas, file)) {
                fmt::print(err, "{}\n", *error);
                return 2;
            }
            rendered.push_back(file);
            renderedLabels.push_back(fmt::format("t = {:.2f} s", t));
            if (options.progress && (k % std::max<std::size_t>(1, frames / 100) == 0 || k + 1 == frames)) {
                showProgress(k + 1, frames);
            }
        }
#endif
    }
    if (options.progress && options.framesDir) showProgress(frames, frames);

    fmt::print(out, "{}: {} frames at {:g} fps, {:.3f} s of game time\n", scenarioFile.string(), frames, scenario.fps,
               scenario.duration);
    summary.print(out, host.world());
    host.unloadAll();
    fmt::print(out, "console: {} lines written, {} errors\n", host.console().lineCount(), host.console().errorCount());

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
            fmt::print(err, "{}\n", *error);
            return 2;
        }
        fmt::print(out, "contact sheet: {}\n", options.contactSheet->string());
    }
#endif
    return 0;
}

}  // namespace simhost
