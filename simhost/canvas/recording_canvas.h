// A canvas that remembers every draw call of the current frame. It is the
// canvas of headless runs and tests, and the source the PNG and window
// renderers draw from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/projection.h"
#include "pluginsdk/runtime.h"

namespace simhost {

enum class DrawKind { Text, Line, Box, Fill };

// One draw of a frame. A text has its text and scales; a line runs from `position` to `end` at
// `width`; a box or fill covers `size` from `position`.
struct DrawCall {
    std::string text;
    Vector2F position;  // the canvas position at the call (a text's or box's top-left), or a line's start
    float scaleX = 1.0F;
    float scaleY = 1.0F;
    LinearColor color;
    std::string plugin;  // the class name of the plugin whose drawable made the call
    DrawKind kind = DrawKind::Text;
    Vector2F end;
    Vector2F size;
    float width = 1.0F;
};

// The number of characters a renderer draws for a text: its UTF-8 code points, each byte of a
// sequence that is not one counting as one of its own.
std::size_t characterCount(const std::string& text);
// The bytes of the character that starts at `at`, by the same rule (1 for a byte of a broken sequence).
std::size_t characterLength(const std::string& text, std::size_t at);

// The rectangle a draw covers on the canvas: a text's cells, a box, a line's span.
struct DrawBounds {
    Vector2F min;
    Vector2F max;
};
DrawBounds boundsOf(const DrawCall& call);

class RecordingCanvas final : public pluginsdk::runtime::Canvas {
public:
    explicit RecordingCanvas(ScreenSize screen = {}) : screenSize(screen) {}

    // Forgets the previous frame's calls and looks through this camera from now on.
    void beginFrame(const CameraPose& pose);

    Vector2F project(Vector world) const override { return projection()(world); }
    bool inFront(Vector world) const override { return projection().toCamera(world).depth > 0.0; }
    Vector2F stringSize(const std::string& text, float scaleX, float scaleY) const override {
        return textExtent(characterCount(text), scaleX, scaleY);
    }
    Vector2F size() const override {
        return Vector2F{static_cast<float>(screenSize.width), static_cast<float>(screenSize.height)};
    }
    void setColor(LinearColor color) override { currentColor = color; }
    void setPosition(Vector2F position) override { currentPosition = position; }
    void drawString(const std::string& text, float scaleX, float scaleY) override;
    void drawLine(Vector2F start, Vector2F end, float width) override;
    void drawBox(Vector2F boxSize, bool filled) override;

    // The plugin whose drawable runs next: its draws are recorded under its name, and it starts
    // from the canvas's initial colour and position, whatever the drawable before it left set.
    void setDrawer(std::string_view plugin) {
        currentDrawer = plugin;
        currentColor = initialColor;
        currentPosition = Vector2F{};
    }

    const std::vector<DrawCall>& calls() const { return frameCalls; }
    ScreenSize screen() const { return screenSize; }
    const CameraPose& pose() const { return framePose; }

private:
    // Worked out at the frame's first projection: a frame that projects nothing pays nothing for it.
    const Projector& projection() const {
        if (!projector) projector.emplace(framePose, screenSize);
        return *projector;
    }

    ScreenSize screenSize;
    CameraPose framePose;                        // set once a frame: the camera does not move while drawables run
    mutable std::optional<Projector> projector;  // of framePose
    static constexpr LinearColor initialColor{255.0F, 255.0F, 255.0F, 255.0F};
    LinearColor currentColor = initialColor;
    Vector2F currentPosition;
    std::string currentDrawer;
    std::vector<DrawCall> frameCalls;
};

}  // namespace simhost
