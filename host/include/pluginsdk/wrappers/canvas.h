// The frame's drawing surface, handed to each drawable once per frame. A copy
// refers to the same canvas and is valid during that drawable call only: a
// canvas kept and used later throws std::logic_error, as an empty one does.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "pluginsdk/export.h"
#include "pluginsdk/runtime.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API CanvasWrapper {
public:
    explicit CanvasWrapper(pluginsdk::runtime::Canvas* canvas = nullptr);

    // Screen position of a world point. Points behind the camera give finite
    // positions off the screen.
    Vector2F ProjectF(Vector world) const;
    // Size in pixels of text drawn at the given scales: an 8x14 pixel cell per character at scale 1.
    Vector2F GetStringSize(std::string text, float scaleX, float scaleY) const;

    // Each drawable call starts on a canvas in white (255, 255, 255, 255) at (0, 0), whatever the
    // drawable before it left.
    void SetColor(LinearColor color);     // channels 0 to 255; used by the next DrawString
    void SetPosition(Vector2F position);  // top-left corner of the next DrawString
    void DrawString(std::string text, float scaleX, float scaleY);

private:
    pluginsdk::runtime::Canvas* live() const;

    pluginsdk::runtime::Canvas* canvas;
    std::uint64_t epoch;  // the drawable call it was made in
    std::thread::id maker;
};
