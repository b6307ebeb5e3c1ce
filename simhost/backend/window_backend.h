// The window `simhost play` draws into, as the session sees it. SDL2, OpenGL
// and Dear ImGui's back ends for them live in the host's own
// libsimhost_window library (window/sdl_window.cpp), opened only by `play`,
// so that no other command maps a display stack. ImGui itself stays the
// host's: the window's back ends work on the context the host hands them.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <imgui.h>

#include "canvas/projection.h"
#include "gui/gui_host.h"
#include "render/frame_image.h"

namespace simhost {

// A game controller as SDL's game-controller API reads it: the left stick from −1 to 1 on each
// axis (+x right, +y toward the player), the triggers from 0 to 1, and the buttons held.
struct GamepadState {
    float leftX = 0.0F;
    float leftY = 0.0F;
    float leftTrigger = 0.0F;
    float rightTrigger = 0.0F;
    bool a = false;
    bool b = false;
    bool x = false;
    bool leftShoulder = false;
    bool rightShoulder = false;
};

struct WindowEvents {
    bool closed = false;
    std::vector<std::string> pressed;  // the session's keys newly down: "f2", "f3", "`", "p", "."
};

class PlayWindow {
public:
    virtual ~PlayWindow() = default;  // closes the window

    // Starts ImGui's platform and renderer back ends on the host's context; detachGui() stops
    // them, before that context is destroyed.
    virtual void attachGui(ImGuiContext* context) = 0;
    virtual void detachGui() = 0;
    // Every event since the last call, each handed to ImGui first.
    virtual WindowEvents poll() = 0;
    // The driving keys held now: "w", "a", "s", "d", "up", "down", "left", "right", "q", "e",
    // "space", "shift", "ctrl".
    virtual std::set<std::string> heldKeys() const = 0;
    // The first game controller plugged in, as it is now; none while there is none.
    virtual std::optional<GamepadState> gamepad() const = 0;
    virtual double seconds() const = 0;  // a steady clock, for the time between frames
    virtual ScreenSize drawableSize() const = 0;
    // Before ImGui::NewFrame: the back ends read the window's size, input and time.
    virtual void newFrame() = 0;
    // Clears to the background colour and draws ImGui's draw data.
    virtual void present(ImDrawData* data, ImVec4 background) = 0;
    // What present() drew, top row first.
    virtual FrameImage pixels() const = 0;
    virtual void swap() = 0;
    // The system's bold monospace face, as fontconfig resolves it; empty when there is none.
    virtual std::string monospaceFontFile() const = 0;
};

class WindowBackend {
public:
    // A window with an OpenGL 3.2 context; nothing, with the reason in `error`, when none opens.
    virtual std::unique_ptr<PlayWindow> open(bool vsync, std::string& error) const = 0;

protected:
    ~WindowBackend() = default;
};

// The window's library, opened on the first call and kept for the process. Nothing, with the
// reason in `error` (naming the library), when it cannot be loaded.
const WindowBackend* windowBackend(std::string& error);

// The entry point its library exports: `const void* simhost_window_backend(const char* hostVersion)`,
// giving the WindowBackend, or null for a host of another version.
inline constexpr const char* windowBackendEntryName = "simhost_window_backend";

}  // namespace simhost
