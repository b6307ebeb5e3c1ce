#include "play/play_session.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <algorithm>

#include "crash/crash_report.h"
#include "input/echo.h"
#include "loader/elf_image.h"
#include "output/exit_status.h"
#include "play/driver_input.h"
#include "render/drawlist_renderer.h"
#include "render/scene_geometry.h"
#include "run/run_outputs.h"
#include "session/frame.h"

namespace simhost {

namespace {

// A script's frames are those of a run at 60 fps: frame k at k/60 s.
constexpr double scriptFps = recordedFps;

CarScript playerCarScript() {
    CarScript car;
    car.name = drivenCarName;
    car.team = drivenCarTeam;
    car.controlled = true;
    car.start = drivenCarStart;
    car.startRotation = drivenCarRotation;
    return car;
}

}  // namespace

PlaySession::PlaySession(Host& host, ScenarioPlayer& player, RunLogs& logs, const PlayOptions& options,
                         std::vector<ScriptStep> script, PlayWindow& window, const RenderBackend* renderer,
                         SessionRecording* recording)
    : host(host),
      player(player),
      logs(logs),
      options(options),
      script(std::move(script)),
      window(window),
      renderer(renderer),
      recording(recording),
      gui(ImVec2(windowWidth, windowHeight)),
      playerCar(host.world().addCar(playerCarScript())),
      lastTick(window.seconds()) {
    host.world().setLocalCar(&playerCar);
    // The plugin's text is drawn from a large monospace face when the system has one, so that big countdowns
    // stay sharp; the GUI keeps ImGui's own font, which was added first and so stays the default.
    if (const std::string font = window.monospaceFontFile(); !font.empty()) {
        canvasFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(font.c_str(), 48.0F);
    }
    window.attachGui(ImGui::GetCurrentContext());
    if (options.watch) watcher.emplace();
    for (const auto& plugin : host.plugins()) {
        gui.attach(*plugin);
        watchModule(plugin->path());
    }
    // Plugins loaded and unloaded by console commands or a rebuild get and lose their pages.
    host.setPluginEvents(PluginEvents{[this](LoadedPlugin& plugin) {
                                          this->gui.attach(plugin);
                                          watchModule(plugin.path());
                                      },
                                      [this](const LoadedPlugin& plugin) { this->gui.detach(plugin); }});
    if (recording) {
        // What the window's pages change, and the commands their buttons queue, happen between
        // frames, where a replay has no page to do them again: they are recorded as commands of
        // the frame that follows. (Changes a plugin makes in its frame's callbacks it makes again.)
        host.cvars().observeChanges([this](const ConsoleVariable& changed) {
            if (betweenFrames && !this->host.runningQueuedCommands()) {
                entered.push_back(changed.name() + " " + changed.text());
            }
        });
        host.observeQueuedCommands([this](const std::string& command) {
            if (betweenFrames) entered.push_back(command);
        });
    }
}

PlaySession::~PlaySession() {
    host.setPluginEvents({});
    host.cvars().observeChanges({});
    host.observeQueuedCommands({});
    for (const auto& plugin : host.plugins()) gui.detach(*plugin);
    window.detachGui();
}

bool PlaySession::pollWindow() {
    const WindowEvents events = window.poll();
    // Keys that are also text are the session's only while no text field has the keyboard.
    const bool typing = ImGui::GetIO().WantTextInput;
    for (const std::string& key : events.pressed) {
        if (key == "f2" || key == "f3" || !typing) sessionKey(key);
    }
    return !events.closed;
}

void PlaySession::replayScript(std::size_t frame) {
    for (; nextStep < script.size() && script[nextStep].frame <= frame; ++nextStep) {
        const ScriptStep& step = script[nextStep];
        if (step.command) enter(*step.command);
        if (step.mouse) {
            scripted.mouse = *step.mouse;
            scripted.button = step.down;
        }
        if (step.key) {
            if (step.down) sessionKey(*step.key);
            if (step.down) {
                scripted.keys.insert(*step.key);
            } else {
                scripted.keys.erase(*step.key);
            }
        }
    }
}

void PlaySession::sessionKey(const std::string& key) {
    if (key == "f2") settingsOpen = !settingsOpen;
    if (key == "`") consoleOpen = !consoleOpen;
    if (key == "f3") {
        inspectorOpen = !inspectorOpen;
        if (!inspectorOpen) inspector.closed();
    }
    if (key == "p") paused = !paused;
    if (key == ".") stepOnce = true;
}

// A command runs in the frame played next, at its game time, as a recording's console event runs
// in a replay; while the session is paused it runs at once, so that a person who asks is answered.
void PlaySession::enter(const std::string& command) {
    if (recording) entered.push_back(command);
    if (paused && !stepOnce) {
        if (options.consoleLogFrames) host.console().log("> " + command);
        host.executeCommand(command);
        return;
    }
    player.enter(command);
}

double PlaySession::frameTime(std::size_t frame, double dt) const {
    // Frame 0 is at t = 0, as in a run: time, and the car, move from the frame after.
    if (frame == 0) return 0.0;
    return options.script ? static_cast<double>(frame) / scriptFps : t + dt;
}

void PlaySession::watchModule(const std::filesystem::path& module) {
    if (watcher && !watcher->watch(module)) {
        host.console().error(fmt::format("--watch: {}: cannot be watched for rebuilds", echoed(module.string())));
    }
}

void PlaySession::reloadRebuilt() {
    if (!watcher) return;
    for (const std::filesystem::path& module : watcher->settled()) {
        std::error_code error;
        if (!std::filesystem::exists(module, error)) continue;  // deleted: its next build is a creation
        // A build still being written (a link that paused) waits; the plugin loaded runs on meanwhile.
        if (const auto problem = elfImageProblem(module)) {
            const auto wait = watcher->retryLater(module);
            host.console().log(fmt::format("module {} is not complete yet ({}); looking again in {} ms",
                                           echoed(module.string()), *problem, wait.count()));
            continue;
        }
        const auto loaded = std::find_if(host.plugins().begin(), host.plugins().end(),
                                         [&](const auto& plugin) { return plugin->path() == module; });
        host.console().log(fmt::format("module {} rebuilt: {}", echoed(module.string()),
                                       loaded != host.plugins().end() ? "reloading" : "loading"));
        host.executeCommand(loaded != host.plugins().end() ? "plugin reload " + (*loaded)->name()
                                                           : "plugin load " + module.string());
    }
}

// A script advances by exactly 1/60 s a frame, so that a session repeats; a person gets the time that passed.
double PlaySession::frameSeconds() {
    const double now = window.seconds();
    const double passed = now - lastTick;
    lastTick = now;
    return options.script ? 1.0 / scriptFps : std::min(0.05, passed);
}

bool PlaySession::step(std::size_t frame, double dt, std::ostream& err) {
    if (frame == 0) dt = 0.0;
    t = frameTime(frame, dt);
    const bool typing = ImGui::GetIO().WantCaptureKeyboard;
    // What the driver holds counts from the frame's first tick, as a control point of a scenario
    // at that time would: a recording of it drives the car to the bit.
    const ControllerInput input =
        options.script ? driverInput(scripted.keys, std::nullopt)
                       : driverInput(typing ? std::set<std::string>{} : window.heldKeys(), window.gamepad());
    const double from = host.world().nextTickTime();
    // Only a change of the keys is the driver's word: a plugin's SetInput holds until then.
    const bool changed = !lastHeld || !sameInput(*lastHeld, input);
    lastHeld = input;
    if (changed) playerCar.holdFrom(from, input);
    const ScreenSize drawable = window.drawableSize();
    width = drawable.width;
    height = drawable.height;
    canvas = RecordingCanvas(ScreenSize{width, height});
    if (recording) {
        for (const std::string& command : entered) recording->command(t, command);
        entered.clear();
        if (changed) recording->input(from, input);
    }
    const bool logged = playFrame(player, FrameAt{frame, t, ViewFrom::LocalCar}, canvas, logs, err);
    if (recording) recording->frame(frame, t, host.world().camera().pose, canvas.screen());
    return logged;
}

void PlaySession::render(std::ostream& out) {
    window.newFrame();
    if (options.script) {
        ImGui::GetIO().MousePos = scripted.mouse;
        ImGui::GetIO().MouseDown[0] = scripted.button;
    }
    gui.beginFrame();
    ImDrawList& background = *ImGui::GetBackgroundDrawList();
    drawScene(background, sceneGeometry(host.world(), canvas.pose(), canvas.screen()));
    drawCanvasCalls(background, canvas.calls(), canvasFont);
    background.AddText(ImVec2(10, 8), IM_COL32(220, 220, 220, 255),
                       "W/S drive  A/D steer  Space jump  Shift boost  F2 settings  F3 inspector  ` console");
    if (settingsOpen) {
        gui.drawSettingsWindow(&settingsOpen);
        if (!reportedLayout && !gui.pages().empty()) {
            const SettingsPage& page = gui.pages().front();
            fmt::print(out, "settings page \"{}\": controls from ({:g}, {:g}), {:g} wide, {:g} high each\n", page.title,
                       page.contentOrigin.x, page.contentOrigin.y, page.itemWidth, ImGui::GetFrameHeight());
            reportedLayout = true;
        }
    }
    if (consoleOpen) {
        if (const auto command = console.draw(host, &consoleOpen)) enter(*command);
    }
    if (inspectorOpen) {
        inspector.drawOverlays(background, host, canvas);
        inspector.draw(host, canvas, shownFrame, paused, stepOnce, &inspectorOpen, out);
        if (!inspectorOpen) inspector.closed();
    }
    gui.endFrame();

    window.present(ImGui::GetDrawData(), ImVec4(sceneBackground.r, sceneBackground.g, sceneBackground.b, 1.0F));
}

// The window's pixels as they are before the swap.
std::optional<std::string> PlaySession::saveScreenshot(const std::filesystem::path& file) const {
    return renderer->writePng(window.pixels(), file);
}

std::optional<std::size_t> PlaySession::lastFrame() const {
    if (options.after) return options.after;
    if (options.script) return script.empty() ? 0 : script.back().frame;
    if (options.screenshot) return 0;
    return std::nullopt;  // a person plays until the window closes
}

bool PlaySession::renderFrame(std::size_t frame, std::ostream& err) const {
    if (!options.framesDir || frame % options.every != 0) return true;
    const auto file = *options.framesDir / frameFileName(frame);
    if (const auto error = renderer->writePng(renderer->renderFrame(host.world(), canvas), file)) {
        fmt::print(err, "{}\n", terminalLine(*error));
        return false;
    }
    return true;
}

int PlaySession::run(std::ostream& out, std::ostream& err) {
    const std::optional<std::size_t> last = lastFrame();
    // Window frames (which a script's steps and --after count) and played frames (the world's, which
    // the logs and saved frames count) are one and the same until the session is paused: then the
    // window keeps showing the last frame played, and a step plays one more.
    std::size_t played = 0;
    for (std::size_t frame = 0;; ++frame) {
        if (!pollWindow()) return exitSuccess;
        const double dt = frameSeconds();
        // What runs from here to the frame's step (a rebuild's reload, a script's commands) takes
        // effect in the frame played next, and is stamped with it, as a run's console events are.
        noteFrame(played, frameTime(played, dt));
        reloadRebuilt();
        replayScript(frame);
        if (!paused || stepOnce) {
            stepOnce = false;
            if (!step(played, dt, err)) return exitOutputFailed;
            if (!renderFrame(played, err)) return exitOutputFailed;
            shownFrame = played++;
        }
        // The window and its pages: what they change or queue takes effect before the next frame.
        betweenFrames = true;
        render(out);
        host.settle();
        betweenFrames = false;
        if (frame == last) {
            if (options.screenshot) {
                if (const auto error = saveScreenshot(*options.screenshot)) {
                    fmt::print(err, "{}\n", terminalLine(*error));
                    return exitOutputFailed;
                }
                fmt::print(out, "screenshot of frame {}: {}\n", frame, options.screenshot->string());
            }
            fmt::print(out, "session ended at frame {}\n", frame);
            return exitSuccess;
        }
        window.swap();
    }
}

}  // namespace simhost
