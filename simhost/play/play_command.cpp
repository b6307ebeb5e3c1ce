#include "play/play_command.h"

#include <cstdlib>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "exit_status.h"
#include "host.h"
#include "input/echo.h"
#include "loader/default_plugin.h"
#include "output/output_paths.h"
#include "play/play_script.h"
#include "play/play_session.h"
#include "scenario/run_logs.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

// SDL falls back to an off-screen driver when it finds no display; a window nobody can see is never wanted.
bool displayAvailable() {
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        if (const char* value = std::getenv(variable); value && *value) return true;
    }
    return false;
}

std::optional<std::string> collidingFiles(const PlayOptions& options, const std::filesystem::path& config,
                                          const std::filesystem::path& plugin) {
    std::vector<NamedFile> outputs = {{"--config", config}};
    if (options.drawLog) outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) outputs.push_back({"--console-log", *options.consoleLog});
    if (options.screenshot) outputs.push_back({"--screenshot", *options.screenshot});
    std::vector<NamedFile> inputs = {{"the plugin module", plugin}};
    if (options.scenario) inputs.push_back({"the scenario", *options.scenario});
    if (options.script) inputs.push_back({"the script", *options.script});
    return findCollision(outputs, inputs, std::nullopt);
}

}  // namespace

std::filesystem::path defaultConfigPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "simhost" / "config.cfg";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "simhost" / "config.cfg";
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    // Without a scenario the session is an empty one: the arena's pads, no other cars, no events.
    Scenario scenario;
    std::vector<ScriptStep> script;
    try {
        if (options.scenario) scenario = readScenario(*options.scenario);
        if (options.script) script = readPlayScript(*options.script);
    } catch (const InputError& error) {
        fmt::print(err, "{}\n", terminalLine(error.what()));
        return exitBadInput;
    }
    if (!displayAvailable()) {
        fmt::print(err, "no display: set DISPLAY or run under xvfb-run\n");
        return exitPluginNotLoaded;
    }
    const std::filesystem::path config = options.config.value_or(defaultConfigPath());
    const std::filesystem::path pluginPath = options.plugin.value_or(scenario.plugin.value_or(defaultPluginPath()));
    if (const auto collision = collidingFiles(options, config, pluginPath)) {
        fmt::print(err, "{}\n", terminalLine(*collision));
        return exitBadInput;
    }

    RunLogs logs(options.drawLog, options.consoleLog);
    Host host;
    connectConsole(host, logs.consoleLog, err);
    if (const auto refused = host.useConfig(config)) {
        fmt::print(err, "--config: {}\n", terminalLine(*refused));
        return exitBadInput;
    }
    ScenarioPlayer player(host, scenario);
    try {
        host.loadPlugin(pluginPath);
    } catch (const PluginLoadError&) {
        return exitPluginNotLoaded;
    }
    std::string windowError;
    const std::unique_ptr<PlayWindow> window = PlayWindow::open(!options.script, windowError);
    if (!window) {
        fmt::print(err, "{}\n", terminalLine(windowError));
        return exitPluginNotLoaded;
    }
    // Only now, with the window open, may the logs replace what the files held.
    if (!logs.open(err)) return exitOutputFailed;
    player.applyCvars();
    int status = exitSuccess;
    {
        PlaySession session(host, player, logs, options, std::move(script), *window);
        status = session.run(out, err);
    }
    host.unloadAll();
    if (!logs.close(err) || host.config().saveFailed()) status = exitOutputFailed;
    return status;
}

}  // namespace simhost
