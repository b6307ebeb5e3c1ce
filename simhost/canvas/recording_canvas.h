// A canvas that remembers every draw call of the current frame. It is the
// canvas of headless runs and tests, and the source the PNG and window
// renderers draw from.
#pragma once

#include <string>
#include <vector>

#include "canvas/projection.h"
#include "pluginsdk/runtime.h"

namespace simhost {

struct DrawCall {
    std::string text;
    Vector2F position;  // the canvas position at the call: top-left of the text
    float scaleX = 1.0F;
    float scaleY = 1.0F;
    LinearColor color;
    std::string plugin;  // the class name of the plugin whose drawable made the call
};

class RecordingCanvas final : public pluginsdk::runtime::Canvas {
public:
    explicit RecordingCanvas(ScreenSize screen = {}) : screenSize(screen), projector(CameraPose{}, screen) {}

    // Forgets the previous frame's calls and looks through this camera from now on.
    void beginFrame(const CameraPose& pose);

    Vector2F project(Vector world) const override { return projector(world); }
    Vector2F stringSize(const std::string& text, float scaleX, float scaleY) const override {
        return textExtent(text.size(), scaleX, scaleY);
    }
    void setColor(LinearColor color) override { currentColor = color; }
    void setPosition(Vector2F position) override { currentPosition = position; }
    void drawString(const std::string& text, float scaleX, float scaleY) override;

    // The plugin whose drawable runs next: its draws are recorded under its name, and it starts
    // from the canvas's initial colour and position, whatever the drawable before it left set.
    void setDrawer(std::string plugin);

    const std::vector<DrawCall>& calls() const { return frameCalls; }
    ScreenSize screen() const { return screenSize; }
    const CameraPose& pose() const { return projector.camera; }

private:
    ScreenSize screenSize;
    Projector projector;  // set once a frame: the camera does not move while drawables run
    static constexpr LinearColor initialColor{255.0F, 255.0F, 255.0F, 255.0F};
    LinearColor currentColor = initialColor;
    Vector2F currentPosition;
    std::string currentDrawer;
    std::vector<DrawCall> frameCalls;
};

}  // namespace simhost
