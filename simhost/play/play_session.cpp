#include "play/play_session.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <fmt/ostream.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <numbers>

#include "core/exit_status.h"
#include "input/echo.h"
#include "loader/elf_image.h"
#include "render/drawlist_renderer.h"
#include "render/scene_geometry.h"
#include "run/frame_step.h"
#include "run/run_outputs.h"
#if defined(SIMHOST_HAVE_PNG)
#include "render/png_renderer.h"
#endif

namespace simhost {

namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 720;
constexpr double scriptStep = 1.0 / 60.0;

// The system's bold monospace face, as fontconfig resolves it; empty when there is none.
std::string monospaceFontFile() {
    std::string file;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace:bold"));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        FcChar8* path = nullptr;
        if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path != nullptr) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return file;
}

DriveControls controlsFrom(const std::set<std::string>& keys) {
    auto held = [&](const char* name) { return keys.count(name) != 0; };
    return DriveControls{held("w") || held("up"), held("s") || held("down"), held("a") || held("left"),
                         held("d") || held("right"), held("shift")};
}

std::set<std::string> keyboardKeys() {
    std::set<std::string> keys;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    const std::pair<SDL_Scancode, const char*> map[] = {{SDL_SCANCODE_W, "w"},          {SDL_SCANCODE_A, "a"},
                                                        {SDL_SCANCODE_S, "s"},          {SDL_SCANCODE_D, "d"},
                                                        {SDL_SCANCODE_UP, "up"},        {SDL_SCANCODE_DOWN, "down"},
                                                        {SDL_SCANCODE_LEFT, "left"},    {SDL_SCANCODE_RIGHT, "right"},
                                                        {SDL_SCANCODE_LSHIFT, "shift"}, {SDL_SCANCODE_RSHIFT, "shift"}};
    for (const auto& [code, name] : map) {
        if (state[code]) keys.insert(name);
    }
    return keys;
}

}  // namespace

std::unique_ptr<PlayWindow> PlayWindow::open(bool vsync, std::string& error) {
    std::unique_ptr<PlayWindow> made(new PlayWindow);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = fmt::format("cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    made->window = SDL_CreateWindow("simhost play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                    windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (made->window) made->gl = SDL_GL_CreateContext(made->window);
    if (!made->window || !made->gl) {
        error = fmt::format("cannot open an OpenGL 3.2 window: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(made->window, made->gl);
    SDL_GL_SetSwapInterval(vsync ? 1 : 0);
    return made;
}

PlayWindow::~PlayWindow() {
    if (gl) SDL_GL_DeleteContext(gl);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
}

PlaySession::PlaySession(Host& host, ScenarioPlayer& player, RunLogs& logs, const PlayOptions& options,
                         std::vector<ScriptStep> script, PlayWindow& window)
    : host(host),
      player(player),
      logs(logs),
      options(options),
      script(std::move(script)),
      window(window),
      gui(ImVec2(windowWidth, windowHeight)),
      driven(Vector{3584.0F, -1800.0F, 17.0F}, std::numbers::pi / 2),
      playerCar(host.world().addCar("player", driven.location(), 1)),
      lastTick(SDL_GetPerformanceCounter()) {
    // The plugin's text is drawn from a large monospace face when the system has one, so that big countdowns
    // stay sharp; the GUI keeps ImGui's own font, which was added first and so stays the default.
    if (const std::string font = monospaceFontFile(); !font.empty()) {
        canvasFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(font.c_str(), 48.0F);
    }
    ImGui_ImplSDL2_InitForOpenGL(window.handle(), window.glContext());
    ImGui_ImplOpenGL3_Init("#version 150");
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
}

PlaySession::~PlaySession() {
    host.setPluginEvents({});
    for (const auto& plugin : host.plugins()) gui.detach(*plugin);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
}

bool PlaySession::pollWindow() {
    bool open = true;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        ImGui_ImplSDL2_ProcessEvent(&event);
        if (event.type == SDL_QUIT) open = false;
        if (event.type == SDL_KEYDOWN && !event.key.repeat) {
            const bool typing = ImGui::GetIO().WantTextInput;
            switch (event.key.keysym.scancode) {
                case SDL_SCANCODE_F2:
                    sessionKey("f2");
                    break;
                case SDL_SCANCODE_F3:
                    sessionKey("f3");
                    break;
                case SDL_SCANCODE_GRAVE:
                    if (!typing) sessionKey("`");
                    break;
                case SDL_SCANCODE_P:
                    if (!typing) sessionKey("p");
                    break;
                case SDL_SCANCODE_PERIOD:
                    if (!typing) sessionKey(".");
                    break;
                default:
                    break;
            }
        }
    }
    return open;
}

void PlaySession::replayScript(std::size_t frame) {
    for (; nextStep < script.size() && script[nextStep].frame <= frame; ++nextStep) {
        const ScriptStep& step = script[nextStep];
        if (step.command) host.executeCommand(*step.command);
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
    const Uint64 now = SDL_GetPerformanceCounter();
    const double passed = double(now - lastTick) / double(SDL_GetPerformanceFrequency());
    lastTick = now;
    return options.script ? scriptStep : std::min(0.05, passed);
}

bool PlaySession::step(std::size_t frame, double dt, std::ostream& err) {
    // Frame 0 is at t = 0, as in a run: time, and the car, move from the frame after.
    if (frame == 0) dt = 0.0;
    t += dt;
    const bool typing = ImGui::GetIO().WantCaptureKeyboard;
    // Pads refill the world's car, so its amount is the one burnt.
    float boost = playerCar.boostAmount();
    driven.update(controlsFrom(options.script ? scripted.keys : (typing ? std::set<std::string>{} : keyboardKeys())),
                  dt, boost);
    playerCar.setBoost(boost);
    playerCar.setMotion(Motion{driven.location(), driven.velocityVector(), driven.rotation()});
    host.world().camera.pose = driven.chaseCamera();
    SDL_GL_GetDrawableSize(window.handle(), &width, &height);
    canvas = RecordingCanvas(ScreenSize{width, height});
    return stepFrame(player, frame, t, ViewFrom::Caller, canvas, logs, err);
}

void PlaySession::render(std::ostream& out) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    if (options.script) {
        ImGui::GetIO().MousePos = scripted.mouse;
        ImGui::GetIO().MouseDown[0] = scripted.button;
    }
    gui.beginFrame();
    ImDrawList& background = *ImGui::GetBackgroundDrawList();
    drawScene(background, sceneGeometry(host.world(), canvas.pose(), canvas.screen()));
    drawCanvasCalls(background, canvas.calls(), canvasFont);
    background.AddText(ImVec2(10, 8), IM_COL32(220, 220, 220, 255),
                       "W/S drive  A/D steer  F2 settings  F3 inspector  ` console");
    if (settingsOpen) {
        gui.drawSettingsWindow(&settingsOpen);
        if (!reportedLayout && !gui.pages().empty()) {
            const SettingsPage& page = gui.pages().front();
            fmt::print(out, "settings page \"{}\": controls from ({:g}, {:g}), {:g} wide, {:g} high each\n", page.title,
                       page.contentOrigin.x, page.contentOrigin.y, page.itemWidth, ImGui::GetFrameHeight());
            reportedLayout = true;
        }
    }
    if (consoleOpen) console.draw(host, &consoleOpen);
    if (inspectorOpen) {
        inspector.drawOverlays(background, host, canvas);
        inspector.draw(host, canvas, shownFrame, paused, stepOnce, &inspectorOpen, out);
        if (!inspectorOpen) inspector.closed();
    }
    gui.endFrame();

    glViewport(0, 0, width, height);
    glClearColor(sceneBackground.r, sceneBackground.g, sceneBackground.b, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

// The window's pixels as they are before the swap; OpenGL reads them bottom row first.
std::optional<std::string> PlaySession::saveScreenshot(const std::filesystem::path& file) const {
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<unsigned char> bottomUp(rowBytes * static_cast<std::size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
    FrameImage image{width, height, static_cast<int>(rowBytes), std::vector<unsigned char>(bottomUp.size())};
    for (int y = 0; y < height; ++y) {
        std::copy_n(bottomUp.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes, rowBytes,
                    image.pixels.data() + static_cast<std::size_t>(y) * rowBytes);
    }
    return writeFramePng(image, file);
}

std::optional<std::size_t> PlaySession::lastFrame() const {
    if (options.after) return options.after;
    if (options.script) return script.empty() ? 0 : script.back().frame;
    if (options.screenshot) return 0;
    return std::nullopt;  // a person plays until the window closes
}

bool PlaySession::renderFrame(std::size_t frame, std::ostream& err) const {
#if defined(SIMHOST_HAVE_PNG)
    if (!options.framesDir || frame % options.every != 0) return true;
    if (const auto error = renderFramePng(host.world(), canvas, *options.framesDir / frameFileName(frame))) {
        fmt::print(err, "{}\n", terminalLine(*error));
        return false;
    }
#else
    (void)frame, (void)err;
#endif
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
        reloadRebuilt();
        replayScript(frame);
        const double dt = frameSeconds();
        if (!paused || stepOnce) {
            stepOnce = false;
            if (!step(played, dt, err)) return exitOutputFailed;
            if (!renderFrame(played, err)) return exitOutputFailed;
            shownFrame = played++;
        }
        render(out);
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
        SDL_GL_SwapWindow(window.handle());
    }
}

}  // namespace simhost
