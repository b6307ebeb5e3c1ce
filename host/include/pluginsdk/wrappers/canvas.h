// The frame's drawing surface, handed to each drawable once per frame. A copy
// refers to the same canvas and is valid during that drawable call only: a
// canvas kept and used later throws std::logic_error, as an empty one does.
#pragma once

#include <cstdint>
#include <string>
#include <thread>

#include "pluginsdk/export.h"
#include "pluginsdk/handles.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API CanvasWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit CanvasWrapper(pluginsdk::runtime::Canvas* canvas = nullptr);

    // Screen position of a world point in front of the camera. A point at or behind the camera's
    // plane gives a finite position off the screen, which means nothing: ask IsInFront first.
    // [host | value | -]
    Vector2F ProjectF(Vector world) const;
    // True when the point lies ahead of the camera's plane, so that ProjectF of it is where it is seen
    // (it may still be off the screen to the side).
    // [host | value | -]
    bool IsInFront(Vector world) const;
    // Size in pixels of text drawn at the given scales: an 8x14 pixel cell per character (a UTF-8
    // code point, however many bytes it takes) at scale 1.
    // [host | value | -]
    Vector2F GetStringSize(std::string text, float scaleX, float scaleY) const;
    // [host | value | -]
    Vector2F GetSize() const;  // the canvas in pixels: the screen's width and height

    // Each drawable call starts on a canvas in white (255, 255, 255, 255) at (0, 0), whatever the
    // drawable before it left.
    // [host | - | -]
    void SetColor(LinearColor color);  // channels 0 to 255; used by every later draw of this call
    // [host | - | -]
    void SetPosition(Vector2F position);  // top-left corner of the next DrawString, DrawBox or FillBox
    // [host | - | -]
    void DrawString(std::string text, float scaleX, float scaleY);
    // A line in the current colour, `width` pixels wide; the current position is left as it is.
    // [host | - | -]
    void DrawLine(Vector2F start, Vector2F end, float width = 1.0F);
    // [host | - | -]
    void DrawBox(Vector2F size);  // a rectangle's outline, one pixel wide, from the current position
    // [host | - | -]
    void FillBox(Vector2F size);  // a filled rectangle from the current position

private:
    pluginsdk::runtime::Canvas* live() const;

    pluginsdk::runtime::Canvas* canvas;
    std::uint64_t epoch;  // the drawable call it was made in
    std::thread::id maker;
};
