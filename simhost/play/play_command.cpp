#include "play/play_command.h"

#include <cstdlib>
#include <sstream>
#include <utility>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "backend/render_backend.h"
#include "backend/window_backend.h"
#include "core/host.h"
#include "crash/crash_report.h"
#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/json_document.h"
#include "loader/default_plugin.h"
#include "loader/dynamic_library.h"
#include "output/atomic_file.h"
#include "output/exit_status.h"
#include "output/output_log.h"
#include "output/output_paths.h"
#include "play/play_script.h"
#include "play/play_session.h"
#include "play/session_recording.h"
#include "run/expected_update.h"
#include "run/run_outputs.h"
#include "run/scenario_run.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/run_logs.h"
#include "session/session.h"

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
    SessionFiles files = sessionFiles(options, config, plugins, options.scenario);
    if (options.screenshot) files.outputs.push_back({"--screenshot", *options.screenshot});
    if (options.record) files.outputs.push_back({"--record", *options.record});
    if (options.updateExpect) files.outputs.push_back({"--update-expect", *options.updateExpect});
    if (options.script) files.inputs.push_back({"the script", *options.script});
    return findCollision(files.outputs, files.inputs, options.framesDir);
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

// What a session reads before it opens anything: refusals here are exit 2.
struct PlayInputs {
    // Without a scenario the session is an empty one: the arena's pads, no other cars, no events.
    Scenario scenario;
    nlohmann::ordered_json scenarioDocument = nlohmann::ordered_json::object();  // for --record
    std::vector<ScriptStep> script;
    std::filesystem::path config;
    std::vector<std::filesystem::path> plugins;
};

std::optional<std::string> readInputs(const PlayOptions& options, PlayInputs& inputs) {
    try {
        if (options.scenario) {
            const std::string text = readBoundedFile(*options.scenario);
            inputs.scenario = parseScenario(text, *options.scenario);
            if (options.record) inputs.scenarioDocument = parseJsonDocument(text, *options.scenario);
        }
        if (options.script) inputs.script = readPlayScript(*options.script);
    } catch (const InputError& error) {
        return error.what();
    }
    inputs.config = options.config.value_or(defaultConfigPath());
    inputs.plugins = pluginsToLoad(options.plugins, inputs.scenario.plugins);
    if (auto collision = collidingFiles(options, inputs.config, inputs.plugins)) return collision;
    return std::nullopt;
}

// The window, and the renderer that frames and the screenshot need (its library is loaded only
// for them); the exit status when either cannot be had, said on `err`.
struct PlayScreen {
    std::unique_ptr<PlayWindow> window;
    const RenderBackend* renderer = nullptr;
};

std::optional<int> openScreen(const PlayOptions& options, PlayScreen& screen, std::ostream& err) {
    std::string error;
    const WindowBackend* windows = windowBackend(error);
    screen.window = windows ? windows->open(!options.script, error) : nullptr;
    if (!screen.window) {
        fmt::print(err, "{}\n", terminalLine(error));
        return exitNoDisplay;
    }
    if (options.framesDir || options.screenshot) {
        screen.renderer = renderBackend(error);
        if (!screen.renderer) {
            fmt::print(err, "{}\n", terminalLine(error));
            return exitOutputFailed;
        }
    }
    return std::nullopt;
}

// Only with the window open may the outputs replace what their files held.
std::optional<int> openOutputs(const PlayOptions& options, RunLogs& logs, std::ostream& err) {
    if (options.framesDir) {
        if (const auto error = prepareFramesFolder(*options.framesDir)) {
            fmt::print(err, "{}\n", terminalLine(*error));
            return exitOutputFailed;
        }
    }
    if (!logs.open(err)) return exitOutputFailed;
    return std::nullopt;
}

// The session as a scenario, from the scenario it started from and the variables that differ
// from their defaults once the scenario's cvars are applied.
SessionRecording startRecording(PlayInputs& inputs, Host& host) {
    std::vector<std::pair<std::string, std::string>> changed;
    for (const std::string& name : host.cvars().names()) {
        const auto variable = host.cvars().find(name);
        if (variable->text() != variable->definition().defaultValue) changed.emplace_back(name, variable->text());
    }
    return SessionRecording(std::move(inputs.scenarioDocument), inputs.plugins, std::move(changed));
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
    PlayInputs inputs;
    if (const auto problem = readInputs(options, inputs)) {
        fmt::print(err, "{}\n", terminalLine(*problem));
        return exitBadInput;
    }
    if (!displayAvailable()) {
        fmt::print(err, "no display: set DISPLAY or run under xvfb-run\n");
        return exitNoDisplay;
    }
    if (const auto problem = recordingProblem(options, inputs.scenario)) {
        fmt::print(err, "{}\n", terminalLine(problem->first));
        return problem->second;
    }
    RunLogs logs(options.drawLog, options.consoleLog);
    Session session(options, inputs.scenario, logs.consoleLog, err);
    if (const auto failed = session.start(inputs.config)) return *failed;
    // Watched modules are rebuilt under the session: each is mapped from a copy of its own.
    if (options.watch) mapModulesFromPrivateCopies(true);
    if (const auto failed = session.loadPlugins(inputs.plugins)) return *failed;
    PlayScreen screen;
    if (const auto failed = openScreen(options, screen, err)) return *failed;
    if (const auto failed = openOutputs(options, logs, err)) return *failed;
    session.player.applyCvars();
    std::optional<SessionRecording> recording;
    if (options.record) recording.emplace(startRecording(inputs, session.host));

    int status = PlaySession(session.host, session.player, logs, options, std::move(inputs.script), *screen.window,
                             screen.renderer, recording ? &*recording : nullptr)
                     .run(out, err);
    session.end();
    session.errors.printRepeats();
    if (!logs.close(err) || session.host.config().saveFailed()) status = exitOutputFailed;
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
