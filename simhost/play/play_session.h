// One `simhost play` session in its window: each frame replays the script's
// steps that fall due, gives the player's car what its driver holds (the
// keys), plays the frame of session/frame.h behind that car, renders the
// scene, the plugin's text and the host's windows, and saves the frames and
// the screenshot asked for.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "backend/render_backend.h"
#include "backend/window_backend.h"
#include "canvas/recording_canvas.h"
#include "gui/console_window.h"
#include "gui/gui_host.h"
#include "play/frame_examiner.h"
#include "play/module_watcher.h"
#include "play/play_command.h"
#include "play/play_script.h"
#include "play/session_recording.h"
#include "scenario/scenario_player.h"
#include "session/run_logs.h"

namespace simhost {

// Input that the script holds, frame by frame: keys down, the mouse, its button.
struct ScriptedInput {
    std::set<std::string> keys;
    ImVec2 mouse{-1.0F, -1.0F};
    bool button = false;
};

class PlaySession {
public:
    PlaySession(Host& host, ScenarioPlayer& player, RunLogs& logs, const PlayOptions& options,
                std::vector<ScriptStep> script, PlayWindow& window, const RenderBackend* renderer,
                SessionRecording* recording);
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;
    ~PlaySession();

    // Runs until the window closes or the last frame (lastFrame) is played; returns the exit status.
    int run(std::ostream& out, std::ostream& err);

private:
    bool pollWindow();  // false once the window is closed
    void replayScript(std::size_t frame);
    // A key the session itself answers (settings, console, inspector, pause, step), pressed.
    void sessionKey(const std::string& key);
    // A command the user or the script entered: run, and kept for the recording.
    void enter(const std::string& command);
    // --watch: rebuilt modules reloaded, or loaded once a good build follows a refused one.
    void reloadRebuilt();
    void watchModule(const std::filesystem::path& module);
    double frameSeconds();
    // The game time of played frame `frame`, `dt` after the last one.
    double frameTime(std::size_t frame, double dt) const;
    bool step(std::size_t frame, double dt, std::ostream& err);
    void render(std::ostream& out);
    std::optional<std::string> saveScreenshot(const std::filesystem::path& file) const;
    // --after N, else a script's last step, else frame 0 for a screenshot; nothing when a person plays.
    std::optional<std::size_t> lastFrame() const;
    bool renderFrame(std::size_t frame, std::ostream& err) const;  // --frames; false with the reason on `err`

    Host& host;
    ScenarioPlayer& player;
    RunLogs& logs;
    const PlayOptions& options;
    std::vector<ScriptStep> script;
    std::size_t nextStep = 0;
    PlayWindow& window;
    const RenderBackend* renderer;     // for --frames and --screenshot
    SessionRecording* recording;       // --record; null without
    std::vector<std::string> entered;  // commands entered since the last frame played, for the recording
    bool betweenFrames = false;        // the window and its pages are drawn
    GuiHost gui;
    ImFont* canvasFont = nullptr;
    ConsoleWindow console;
    bool settingsOpen = false;
    bool consoleOpen = false;
    FrameExaminer inspector;
    bool inspectorOpen = false;
    bool paused = false;
    bool stepOnce = false;
    std::optional<ModuleWatcher> watcher;
    bool reportedLayout = false;
    ScriptedInput scripted;
    Car& playerCar;
    std::optional<ControllerInput> lastHeld;  // what the keys said at the last frame
    RecordingCanvas canvas;
    double t = 0.0;
    std::size_t shownFrame = 0;  // the frame the window shows: the last one played
    double lastTick = 0.0;
    int width = 0;
    int height = 0;
};

}  // namespace simhost
