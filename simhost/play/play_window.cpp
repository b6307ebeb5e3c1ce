#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <cairo.h>
#include <fmt/format.h>
#include <fmt/ostream.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <vector>

#include "canvas/drawlist_renderer.h"
#include "cli/default_plugin.h"
#include "exit_status.h"
#include "frame.h"
#include "gui/console_window.h"
#include "gui/gui_host.h"
#include "host.h"
#include "input/echo.h"
#include "output/output_paths.h"
#include "play/driving.h"
#include "play/play_command.h"
#include "play/play_script.h"
#include "scenario/draw_log.h"
#include "scenario/run_logs.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"

namespace simhost {

namespace {

constexpr int windowWidth = 1280;
constexpr int windowHeight = 720;
constexpr double scriptStep = 1.0 / 60.0;
constexpr const char* canvasFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

// Window pixels bottom-up from OpenGL, written top-down as PNG.
std::optional<std::string> saveScreenshot(const std::filesystem::path& file, int width, int height) {
    std::vector<unsigned char> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    unsigned char* pixels = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const unsigned char* source = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        auto* target = reinterpret_cast<std::uint32_t*>(pixels + y * stride);
        for (int x = 0; x < width; ++x) {
            target[x] = (std::uint32_t{source[x * 4]} << 16) | (std::uint32_t{source[x * 4 + 1]} << 8) |
                        std::uint32_t{source[x * 4 + 2]};
        }
    }
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, file.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS)
        return fmt::format("cannot write {}: {}", file.string(), cairo_status_to_string(status));
    return std::nullopt;
}

// Keys held, from the keyboard or from the script.
struct HeldKeys {
    std::set<std::string> names;
    bool held(const char* name) const { return names.count(name) != 0; }
};

HeldKeys keyboardKeys() {
    HeldKeys keys;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    const std::pair<SDL_Scancode, const char*> map[] = {{SDL_SCANCODE_W, "w"},       {SDL_SCANCODE_A, "a"},
                                                        {SDL_SCANCODE_S, "s"},       {SDL_SCANCODE_D, "d"},
                                                        {SDL_SCANCODE_UP, "up"},     {SDL_SCANCODE_DOWN, "down"},
                                                        {SDL_SCANCODE_LEFT, "left"}, {SDL_SCANCODE_RIGHT, "right"}};
    for (const auto& [code, name] : map) {
        if (state[code]) keys.names.insert(name);
    }
    return keys;
}

DriveControls controlsFrom(const HeldKeys& keys) {
    return DriveControls{keys.held("w") || keys.held("up"), keys.held("s") || keys.held("down"),
                         keys.held("a") || keys.held("left"), keys.held("d") || keys.held("right")};
}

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

struct Window {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~Window() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

}  // namespace

std::filesystem::path defaultConfigPath() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        return std::filesystem::path(xdg) / "simhost" / "config.cfg";
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "simhost" / "config.cfg";
}

int runPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
    std::optional<Scenario> scenario;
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
    const std::filesystem::path pluginPath =
        options.plugin.value_or(scenario && scenario->plugin ? *scenario->plugin : defaultPluginPath());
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
    std::optional<ScenarioPlayer> player;
    if (scenario) player.emplace(host, *scenario);
    try {
        host.loadPlugin(pluginPath);
    } catch (const PluginLoadError&) {
        return exitPluginNotLoaded;
    }
    if (!logs.open(err)) return exitOutputFailed;
    if (player) player->applyCvars();

    Window window;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fmt::print(err, "cannot open a window: {}\n", SDL_GetError());
        return exitPluginNotLoaded;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    window.window = SDL_CreateWindow("simhost play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth,
                                     windowHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window.window) window.gl = SDL_GL_CreateContext(window.window);
    if (!window.window || !window.gl) {
        fmt::print(err, "cannot open an OpenGL 3.2 window: {}\n", SDL_GetError());
        return exitPluginNotLoaded;
    }
    SDL_GL_MakeCurrent(window.window, window.gl);
    SDL_GL_SetSwapInterval(options.script ? 0 : 1);

    GuiHost gui(ImVec2(windowWidth, windowHeight));
    // The plugin's text is drawn from a large monospace face when the system has one, so that big countdowns
    // stay sharp; the GUI keeps ImGui's own font, which was added first and so stays the default.
    ImFont* canvasFont = nullptr;
    if (std::filesystem::exists(canvasFontFile)) {
        canvasFont = ImGui::GetIO().Fonts->AddFontFromFileTTF(canvasFontFile, 48.0F);
    }
    ImGui_ImplSDL2_InitForOpenGL(window.window, window.gl);
    ImGui_ImplOpenGL3_Init("#version 150");
    for (const auto& plugin : host.plugins()) gui.attach(*plugin);
    ConsoleWindow console;
    bool settingsOpen = false;
    bool consoleOpen = false;
    bool reportedLayout = false;

    DrivenCar driven(Vector{3584.0F, -1800.0F, 17.0F}, std::numbers::pi / 2);
    Car& playerCar = host.world().addCar("player", driven.location());
    RecordingCanvas canvas;
    HeldKeys scriptedKeys;
    ImVec2 scriptedMouse(-1.0F, -1.0F);
    bool scriptedButton = false;
    std::size_t nextStep = 0;
    double t = 0.0;
    Uint64 last = SDL_GetPerformanceCounter();
    bool running = true;
    int status = 0;

    for (std::size_t frame = 0; running; ++frame) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) running = false;
            if (event.type == SDL_KEYDOWN && !event.key.repeat) {
                if (event.key.keysym.scancode == SDL_SCANCODE_F2) settingsOpen = !settingsOpen;
                if (event.key.keysym.scancode == SDL_SCANCODE_GRAVE && !ImGui::GetIO().WantTextInput) {
                    consoleOpen = !consoleOpen;
                }
            }
        }
        for (; nextStep < script.size() && script[nextStep].frame <= frame; ++nextStep) {
            const ScriptStep& step = script[nextStep];
            if (step.command) host.executeCommand(*step.command);
            if (step.mouse) {
                scriptedMouse = *step.mouse;
                scriptedButton = step.down;
            }
            if (step.key) {
                if (*step.key == "f2" && step.down) settingsOpen = !settingsOpen;
                if (*step.key == "`" && step.down) consoleOpen = !consoleOpen;
                if (step.down) {
                    scriptedKeys.names.insert(*step.key);
                } else {
                    scriptedKeys.names.erase(*step.key);
                }
            }
        }

        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt =
            options.script ? scriptStep : std::min(0.05, double(now - last) / double(SDL_GetPerformanceFrequency()));
        last = now;
        t += dt;
        const bool typing = ImGui::GetIO().WantCaptureKeyboard;
        driven.update(controlsFrom(options.script ? scriptedKeys : (typing ? HeldKeys{} : keyboardKeys())), dt);
        playerCar.moveTo(driven.location());
        if (player) {
            player->advanceTo(t, false);
        } else {
            host.world().match.time = t;
            for (const PickupEvent& taken : host.world().takePads()) host.fireEvent(pickupFunction, taken.car);
        }
        const CameraPose chase = driven.chaseCamera();
        host.world().camera.position = chase.location;
        host.world().camera.orientation = chase.rotation;
        host.world().camera.fieldOfView = chase.fov;

        int width = windowWidth;
        int height = windowHeight;
        SDL_GL_GetDrawableSize(window.window, &width, &height);
        canvas = RecordingCanvas(ScreenSize{width, height});
        drawFrame(host, canvas);
        if (logs.drawLog.wanted()) {
            std::string lines;
            for (const DrawCall& call : canvas.calls()) appendDrawLogLine(lines, frame, t, call);
            logs.drawLog.write(lines);
        }
        if (!logs.flush(err)) {
            status = exitOutputFailed;
            running = false;
        }

        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        if (options.script) {
            ImGui::GetIO().MousePos = scriptedMouse;
            ImGui::GetIO().MouseDown[0] = scriptedButton;
        }
        gui.beginFrame();
        ImDrawList& background = *ImGui::GetBackgroundDrawList();
        drawScene(background, sceneGeometry(host.world(), canvas.pose(), canvas.screen()));
        drawCanvasText(background, canvas.calls(), canvasFont);
        background.AddText(ImVec2(10, 8), IM_COL32(220, 220, 220, 255), "W/S drive  A/D steer  F2 settings  ` console");
        if (settingsOpen) {
            gui.drawSettingsWindow(&settingsOpen);
            if (!reportedLayout && !gui.pages().empty()) {
                const SettingsPage& page = gui.pages().front();
                fmt::print(out, "settings page \"{}\": controls from ({:g}, {:g}), {:g} wide, {:g} high each\n",
                           page.title, page.contentOrigin.x, page.contentOrigin.y, page.itemWidth,
                           ImGui::GetFrameHeight());
                reportedLayout = true;
            }
        }
        if (consoleOpen) console.draw(host, &consoleOpen);
        gui.endFrame();

        glViewport(0, 0, width, height);
        glClearColor(sceneBackground.r, sceneBackground.g, sceneBackground.b, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        if (options.screenshot && frame == options.after) {
            if (const auto error = saveScreenshot(*options.screenshot, width, height)) {
                fmt::print(err, "{}\n", terminalLine(*error));
                status = exitOutputFailed;
            } else {
                fmt::print(out, "screenshot of frame {}: {}\n", frame, options.screenshot->string());
            }
            running = false;
        }
        SDL_GL_SwapWindow(window.window);
    }

    for (const auto& plugin : host.plugins()) gui.detach(*plugin);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    host.unloadAll();
    if (!logs.close(err) || host.config().saveFailed()) status = exitOutputFailed;
    return status;
}

}  // namespace simhost
