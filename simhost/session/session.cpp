/*
 * Sets up and tears down a session. It lists the files read and written for the collision check
 * and wires the console in the constructor, before anything can log. start applies the config and
 * turns crash reporting on, loadPlugins loads the plugins, and end clears the noted frame and
 * unloads them. start and loadPlugins return an exit status only when the session must stop.
 */
#include "session/session.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "crash/crash_report.h"
#include "input/echo.h"
#include "output/exit_status.h"
#include "output/standard_streams.h"
#include "session/run_logs.h"

namespace simhost {

SessionFiles sessionFiles(const SessionOptions& options, const std::optional<std::filesystem::path>& config,
                          const std::vector<std::filesystem::path>& plugins,
                          const std::optional<std::filesystem::path>& scenario) {
    SessionFiles files;
    // The config is listed among the outputs as well, because it is written on exit.
    if (config) files.outputs.push_back({"--config", *config});  // read, and written on exit
    if (options.drawLog) files.outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) files.outputs.push_back({"--console-log", *options.consoleLog});
    if (scenario) files.inputs.push_back({"the scenario", *scenario});
    for (const auto& plugin : plugins) files.inputs.push_back({"the plugin module", plugin});
    return files;
}

Session::Session(const SessionOptions& options, const Scenario& scenario, OutputLog& consoleLog, std::ostream& err)
    : errors(err), player(host, scenario), options(options), err(err) {
    // Wiring here means lines from the config and from plugin loading already reach the log and
    // the echo.
    connectConsole(host, consoleLog, errors, options.consoleLogFrames);
    player.echoCommands(options.consoleLogFrames);
}

std::optional<int> Session::start(const std::optional<std::filesystem::path>& config) {
    if (config) {
        // A refused config returns before crash reporting is switched on.
        if (const auto refused = host.useConfig(*config)) {
            fmt::print(err, "--config: {}\n", terminalLine(*refused));
            return exitBadInput;
        }
    }
    reportPluginCrashes();
    backtraceCrashes(options.backtrace);
    return std::nullopt;
}

std::optional<int> Session::loadPlugins(const std::vector<std::filesystem::path>& plugins) {
    try {
        // The first plugin that fails to load ends the loop; the ones after it are not loaded.
        for (const auto& plugin : plugins) host.loadPlugin(plugin);
    } catch (const PluginLoadError&) {
        // keepStandardStreams runs on both the failure and the success path.
        keepStandardStreams();
        return exitPluginNotLoaded;
    }
    keepStandardStreams();
    return std::nullopt;
}

void Session::end() {
    // The frame is cleared first, so console lines written while plugins unload are not tied to
    // the last frame.
    noteFrame(std::nullopt);
    host.unloadAll();
    keepStandardStreams();
}

}  // namespace simhost
