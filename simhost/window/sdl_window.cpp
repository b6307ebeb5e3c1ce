// libsimhost_window: the play window behind backend/window_backend.h, an SDL2
// window with an OpenGL 3.2 context, Dear ImGui's SDL2 and OpenGL 3 back ends
// on the host's ImGui context, and fontconfig for the canvas's face. Loaded
// only by `simhost play`.
#include "backend/window_backend.h"

#include <SDL.h>
#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>
#include <fmt/format.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace simhost {

namespace {

// Owns the SDL window, its GL context and at most one open game controller. The destructor frees
// them in reverse order and calls SDL_Quit last.
class SdlWindow final : public PlayWindow {
public:
    SdlWindow(SDL_Window* window, SDL_GLContext gl) : window(window), gl(gl) {}
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    // The GUI back ends are shut down first, while the GL context they draw with still exists.
    // SDL_Quit comes only after every SDL object is gone.
    ~SdlWindow() override {
        detachGui();
        if (pad) SDL_GameControllerClose(pad);
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }

    void attachGui(ImGuiContext* context) override {
        // This library has its own copy of ImGui's code; it must work on the host's context.
        ImGui::SetCurrentContext(context);
        // The back ends bind to this window and context. GLSL "#version 150" is the shader
        // language of the OpenGL 3.2 core context that open() asks for.
        ImGui_ImplSDL2_InitForOpenGL(window, gl);
        ImGui_ImplOpenGL3_Init("#version 150");
        attached = true;
    }

    // Does nothing when not attached, so the destructor can call it after an explicit detach.
    void detachGui() override {
        if (!attached) return;
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::SetCurrentContext(nullptr);
        attached = false;
    }

    // Drains every pending event on each call. The GUI sees each event before the window's own
    // checks, and several key presses can arrive in one poll.
    WindowEvents poll() override {
        WindowEvents events;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (attached) ImGui_ImplSDL2_ProcessEvent(&event);
            if (event.type == SDL_QUIT) events.closed = true;
            // Only the first controller is opened; controllers added while one is open are
            // ignored.
            if (event.type == SDL_CONTROLLERDEVICEADDED && !pad) pad = SDL_GameControllerOpen(event.cdevice.which);
            // A removal names a joystick instance id, so it is compared with the open pad's id.
            // Unplugging some other controller leaves `pad` open.
            if (event.type == SDL_CONTROLLERDEVICEREMOVED && pad &&
                event.cdevice.which == SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))) {
                SDL_GameControllerClose(pad);
                pad = nullptr;
            }
            // Only the first press counts: key repeats are skipped, so holding F2 gives one "f2"
            // rather than a stream of them.
            if (event.type != SDL_KEYDOWN || event.key.repeat) continue;
            for (const auto& [code, name] : sessionKeys) {
                if (event.key.keysym.scancode == code) events.pressed.emplace_back(name);
            }
        }
        return events;
    }

    // Reads SDL's keyboard state, which SDL_PollEvent updates, so it reflects the keys held at the
    // last poll(). Both shift keys map to "shift", and the set keeps that name once.
    std::set<std::string> heldKeys() const override {
        std::set<std::string> keys;
        const Uint8* state = SDL_GetKeyboardState(nullptr);
        for (const auto& [code, name] : drivingKeys) {
            if (state[code]) keys.insert(name);
        }
        return keys;
    }

    std::optional<GamepadState> gamepad() const override {
        if (!pad) return std::nullopt;
        const auto axis = [&](SDL_GameControllerAxis which) {
            // Raw axes run from -32768 to 32767, and dividing by 32767 puts -32768 slightly below
            // -1, hence the clamp. Triggers only reach 0..32767, so they give 0..1.
            return std::clamp(static_cast<float>(SDL_GameControllerGetAxis(pad, which)) / 32767.0F, -1.0F, 1.0F);
        };
        const auto button = [&](SDL_GameControllerButton which) {
            return SDL_GameControllerGetButton(pad, which) != 0;
        };
        return GamepadState{axis(SDL_CONTROLLER_AXIS_LEFTX),
                            axis(SDL_CONTROLLER_AXIS_LEFTY),
                            axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT),
                            axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT),
                            button(SDL_CONTROLLER_BUTTON_A),
                            button(SDL_CONTROLLER_BUTTON_B),
                            button(SDL_CONTROLLER_BUTTON_X),
                            button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER),
                            button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER)};
    }

    // The performance counter over its frequency gives seconds from an arbitrary origin; only
    // differences between calls mean anything.
    double seconds() const override {
        return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
    }

    // Size in pixels, which with SDL_WINDOW_ALLOW_HIGHDPI can be larger than the window's size in
    // screen points.
    ScreenSize drawableSize() const override {
        ScreenSize size{};
        SDL_GL_GetDrawableSize(window, &size.width, &size.height);
        return size;
    }

    void newFrame() override {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
    }

    void present(ImDrawData* data, ImVec4 background) override {
        const ScreenSize size = drawableSize();
        // Clears the whole drawable with alpha forced to 1, ignoring background.w, then draws the
        // GUI over it.
        glViewport(0, 0, size.width, size.height);
        glClearColor(background.x, background.y, background.z, 1.0F);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }

    // OpenGL reads the pixels bottom row first.
    FrameImage pixels() const override {
        const ScreenSize size = drawableSize();
        const auto rowBytes = static_cast<std::size_t>(size.width) * 4;
        std::vector<unsigned char> bottomUp(rowBytes * static_cast<std::size_t>(size.height));
        // Packing alignment 1 keeps rows exactly rowBytes apart in `bottomUp`, matching the stride
        // given to the image.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, size.width, size.height, GL_BGRA, GL_UNSIGNED_BYTE, bottomUp.data());
        FrameImage image{size.width, size.height, static_cast<int>(rowBytes),
                         std::vector<unsigned char>(bottomUp.size())};
        // Flips the rows: at height 720, output row 0 comes from read row 719, and row 719 from
        // row 0.
        for (int y = 0; y < size.height; ++y) {
            std::copy_n(bottomUp.data() + static_cast<std::size_t>(size.height - 1 - y) * rowBytes, rowBytes,
                        image.pixels.data() + static_cast<std::size_t>(y) * rowBytes);
        }
        return image;
    }

    void swap() override { SDL_GL_SwapWindow(window); }

    // Asks fontconfig for a bold monospace face and returns its file path. It returns an empty
    // string when the configuration cannot load or no match has a file, and every fontconfig
    // object is destroyed before returning.
    std::string monospaceFontFile() const override {
        std::string file;
        FcConfig* config = FcInitLoadConfigAndFonts();
        if (config == nullptr) return file;
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("monospace:bold"));
        // The substitutions fill in defaults on the pattern, which FcFontMatch needs before it can
        // pick a font.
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

private:
    // Keys reported once per press through poll(); the driving keys below are read as held
    // instead.
    static constexpr std::pair<SDL_Scancode, const char*> sessionKeys[] = {{SDL_SCANCODE_F2, "f2"},
                                                                           {SDL_SCANCODE_F3, "f3"},
                                                                           {SDL_SCANCODE_GRAVE, "`"},
                                                                           {SDL_SCANCODE_P, "p"},
                                                                           {SDL_SCANCODE_PERIOD, "."}};
    // Left and right shift share the name "shift", as left and right ctrl share "ctrl".
    static constexpr std::pair<SDL_Scancode, const char*> drivingKeys[] = {
        {SDL_SCANCODE_W, "w"},          {SDL_SCANCODE_A, "a"},         {SDL_SCANCODE_S, "s"},
        {SDL_SCANCODE_D, "d"},          {SDL_SCANCODE_UP, "up"},       {SDL_SCANCODE_DOWN, "down"},
        {SDL_SCANCODE_LEFT, "left"},    {SDL_SCANCODE_RIGHT, "right"}, {SDL_SCANCODE_Q, "q"},
        {SDL_SCANCODE_E, "e"},          {SDL_SCANCODE_SPACE, "space"}, {SDL_SCANCODE_LSHIFT, "shift"},
        {SDL_SCANCODE_RSHIFT, "shift"}, {SDL_SCANCODE_LCTRL, "ctrl"},  {SDL_SCANCODE_RCTRL, "ctrl"}};

    SDL_Window* window;
    SDL_GLContext gl;
    bool attached = false;
    SDL_GameController* pad = nullptr;  // the first one plugged in
};

class SdlWindows final : public WindowBackend {
public:
    std::unique_ptr<PlayWindow> open(bool vsync, std::string& error) const override {
        // SDL_Quit undoes whatever part of SDL_Init succeeded.
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
            error = fmt::format("cannot open a window: {}", SDL_GetError());
            SDL_Quit();
            return nullptr;
        }
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_Window* window =
            SDL_CreateWindow("simhost play", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, windowWidth, windowHeight,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        SDL_GLContext gl = window ? SDL_GL_CreateContext(window) : nullptr;
        // The window is wrapped before the check, so on failure its destructor frees whichever of
        // window and context exists and calls SDL_Quit.
        auto made = std::make_unique<SdlWindow>(window, gl);
        if (!window || !gl) {
            error = fmt::format("cannot open an OpenGL 3.2 window: {}", SDL_GetError());
            return nullptr;
        }
        // The swap interval applies to the current context, so the context is made current first.
        SDL_GL_MakeCurrent(window, gl);
        SDL_GL_SetSwapInterval(vsync ? 1 : 0);
        return made;
    }
};

}  // namespace

}  // namespace simhost

// Hands out the backend only when the host's version string equals the one this library was built
// with; otherwise it returns null.
extern "C" __attribute__((visibility("default"))) const void* simhost_window_backend(const char* hostVersion) {
    static const simhost::SdlWindows windows;
    return std::strcmp(hostVersion, SIMHOST_VERSION) == 0 ? &windows : nullptr;
}
