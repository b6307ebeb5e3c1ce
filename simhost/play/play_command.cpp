#include "play/play_command.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "console/atomic_file.h"
#include "core/exit_status.h"
#include "core/host.h"
#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/json_document.h"
#include "loader/crash_report.h"
#include "loader/default_plugin.h"
#include "loader/dynamic_library.h"
#include "output/output_log.h"
#include "output/output_paths.h"
#include "play/play_script.h"
#include "play/play_session.h"
#include "play/play_window.h"
#include "play/session_recording.h"
#include "render/render_backend.h"
#include "run/expected_update.h"
#include "run/run_logs.h"
#include "run/run_outputs.h"
#include "run/scenario_run.h"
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
                                          const std::vector<std::filesystem::path>& plugins) {
    std::vector<NamedFile> outputs = {{"--config", config}};
    if (options.drawLog) outputs.push_back({"--draw-log", *options.drawLog});
    if (options.consoleLog) outputs.push_back({"--console-log", *options.consoleLog});
    if (options.screenshot) outputs.push_back({"--screenshot", *options.screenshot});
    if (options.record) outputs.push_back({"--record", *options.record});
    if (options.updateExpect) outputs.push_back({"--update-expect", *options.updateExpect});
    std::vector<NamedFile> inputs;
    for (const auto& plugin : plugins) inputs.push_back({"the plugin module", plugin});
    if (options.scenario) inputs.push_back({"the scenario", *options.scenario});
    if (options.script) inputs.push_back({"the script", *options.script});
    return findCollision(outputs, inputs, options.framesDir);
}

// What makes --record or --update-expect impossible, found before the session rather than after
// it: the line to say and the exit status.
std::optional<std::pair<std::string, int>> recordingProblem(const PlayOptions& options, const Scenario& scenario) {
    if (!options.record) return std::nullopt;
    for (const CarScript& car : scenario.cars) {
        if (car.name == drivenCarName) {
            return std::pair(fmt::format("--record: the scenario has a car named \"{}\", the name of the car play "
                                         "drives: its recording could not tell the two apart",
                                         drivenCarName),
                             exitBadInput);
        }
    }
    // Both replace a file at the end: what they name must be one that may be replaced.
    if (auto refused = replacementRefusal(followLinks(*options.record))) {
        return std::pair("--record: " + *refused, exitBadInput);
    }
    if (options.updateExpect) {
        if (auto refused = ExpectedUpdate(*options.updateExpect).refusal()) return std::pair(*refused, exitBadInput);
    }
    for (const auto& file : {options.record, options.updateExpect}) {
        if (!file) continue;
        if (auto reason = unwritableReason(*file)) return std::pair(*reason, exitOutputFailed);
    }
    return std::nullopt;
}

// --update-expect: the expected draws are those of a run of the recording, which is what a suite
// holds it against: a person's session has frames of the time that passed, a run has them at
// 60 fps. (A scripted session's are the same as its own draws.) The recording is run from a draft
// beside it, and replaces the file only once the run has written its draws: a run that fails
// leaves both files as they were.
int keepRecording(const SessionRecording& recording, const PlayOptions& options, std::ostream& out, std::ostream& err) {
    if (const auto note = recording.resizeNote()) fmt::print(err, "{}\n", terminalLine(*note));
    if (!options.updateExpect) {
        if (const auto error = recording.write(*options.record)) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
        fmt::print(out, "recording: {}\n", terminalLine(options.record->string()));
        return exitSuccess;
    }
    const SessionRecording::Draft draft = recording.writeDraft(*options.record);
    if (!draft.path) {
        fmt::print(err, "{}\n", terminalLine(draft.problem));
        return exitOutputFailed;
    }
    RunOptions run;
    run.expect = options.updateExpect;
    run.updateExpect = true;
    std::ostringstream summary;  // the session said what it had to
    const int status = runScenario(*draft.path, run, summary, err);
    std::error_code error;
    if (status != exitSuccess) {
        std::filesystem::remove(*draft.path, error);
        fmt::print(err, "--record: {} left as it was: a run of the recording did not succeed\n",
                   terminalLine(options.record->string()));
        return status;
    }
    std::filesystem::rename(*draft.path, followLinks(*options.record), error);
    if (error) {
        std::filesystem::remove(*draft.path, error);
        fmt::print(err, "--record: {}: cannot be replaced: {}\n", terminalLine(options.record->string()),
                   error.message());
        return exitOutputFailed;
    }
    fmt::print(out, "recording: {}\n", terminalLine(options.record->string()));
    fmt::print(out, "expected draws written: {}, from a run of the recording\n",
               terminalLine(options.updateExpect->string()));
    return exitSuccess;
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
    nlohmann::ordered_json scenarioDocument = nlohmann::ordered_json::object();  // for --record
    std::vector<ScriptStep> script;
    try {
        if (options.scenario) {
            const std::string text = readBoundedFile(*options.scenario);
            scenario = parseScenario(text, *options.scenario);
            if (options.record) scenarioDocument = parseJsonDocument(text, *options.scenario);
        }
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
    const std::vector<std::filesystem::path> plugins = pluginsToLoad(options.plugins, scenario.plugins);
    if (const auto collision = collidingFiles(options, config, plugins)) {
        fmt::print(err, "{}\n", terminalLine(*collision));
        return exitBadInput;
    }
#if !defined(SIMHOST_HAVE_PNG)
    if (options.framesDir) {
        fmt::print(err, "--frames: this build of simhost renders no PNG frames (it has no cairo)\n");
        return exitBadInput;
    }
#endif

    if (const auto problem = recordingProblem(options, scenario)) {
        fmt::print(err, "{}\n", terminalLine(problem->first));
        return problem->second;
    }
    RunLogs logs(options.drawLog, options.consoleLog);
    Host host;
    ErrorEcho errors(err);
    connectConsole(host, logs.consoleLog, errors, options.consoleLogFrames);
    if (const auto refused = host.useConfig(config)) {
        fmt::print(err, "--config: {}\n", terminalLine(*refused));
        return exitBadInput;
    }
    ScenarioPlayer player(host, scenario);
    player.echoCommands(options.consoleLogFrames);
    reportPluginCrashes();
    backtraceCrashes(options.backtrace);
    // Watched modules are rebuilt under the session: each is mapped from a copy of its own.
    if (options.watch) mapModulesFromPrivateCopies(true);
    try {
        for (const auto& plugin : plugins) host.loadPlugin(plugin);
    } catch (const PluginLoadError&) {
        return exitPluginNotLoaded;
    }
    std::string windowError;
    const WindowBackend* windows = windowBackend(windowError);
    const std::unique_ptr<PlayWindow> window = windows ? windows->open(!options.script, windowError) : nullptr;
    if (!window) {
        fmt::print(err, "{}\n", terminalLine(windowError));
        return exitPluginNotLoaded;
    }
    // Frames and the screenshot are PNG files: the renderer's library is loaded only for them.
    const RenderBackend* renderer = nullptr;
    if (options.framesDir || options.screenshot) {
        std::string error;
        renderer = renderBackend(error);
        if (!renderer) {
            fmt::print(err, "{}\n", terminalLine(error));
            return exitOutputFailed;
        }
    }
    // Only now, with the window open, may the outputs replace what the files held.
    if (options.framesDir) {
        if (const auto error = prepareFramesFolder(*options.framesDir)) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
    }
    if (!logs.open(err)) return exitOutputFailed;
    player.applyCvars();
    std::optional<SessionRecording> recording;
    if (options.record) {
        std::vector<std::pair<std::string, std::string>> changed;
        for (const std::string& name : host.cvars().names()) {
            const auto variable = host.cvars().find(name);
            if (variable->text() != variable->definition().defaultValue) changed.emplace_back(name, variable->text());
        }
        recording.emplace(std::move(scenarioDocument), plugins, std::move(changed));
    }
    int status = exitSuccess;
    {
        PlaySession session(host, player, logs, options, std::move(script), *window, renderer,
                            recording ? &*recording : nullptr);
        status = session.run(out, err);
    }
    noteFrame(std::nullopt);
    host.unloadAll();
    errors.printRepeats();
    if (!logs.close(err) || host.config().saveFailed()) status = exitOutputFailed;
    // A session that did not succeed leaves the recording (and its expected draws) as they were.
    if (recording && status != exitSuccess) {
        fmt::print(err, "--record: {} left as it was: the session did not succeed\n",
                   terminalLine(options.record->string()));
        return status;
    }
    if (recording) return keepRecording(*recording, options, out, err);
    return status;
}

}  // namespace simhost
