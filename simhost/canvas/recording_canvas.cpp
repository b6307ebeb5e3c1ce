/*
 * Records each draw of a frame as a DrawCall, tagged with the current drawer and with the colour
 * and position in effect at the call. It also measures text and draw extents by UTF-8 characters.
 * beginFrame comes first in each frame: it clears the list and drops the cached projection only
 * when the pose changed.
 */
#include "canvas/recording_canvas.h"

#include <algorithm>

namespace simhost {

void RecordingCanvas::beginFrame(const CameraPose& pose) {
    // A camera that has not moved keeps the projection worked out for it.
    if (!samePose(pose, framePose)) {
        framePose = pose;
        projector.reset();
    }
    frameCalls.clear();
    // An empty drawer name, the initial colour and the zero position apply until the frame's first
    // setDrawer.
    setDrawer({});
}

std::size_t characterLength(const std::string& text, std::size_t at) {
    // at must be below text.size().
    const auto lead = static_cast<unsigned char>(text[at]);
    // The bytes 0xC0 and 0xC1, bytes above 0xF4 and stray continuation bytes (0x80 to 0xBF) each
    // count as a single byte.
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xC2 && lead <= 0xDF ? 2
                               : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                              : 1;
    std::size_t next = at + 1;
    // For "é", the bytes C3 A9, the loop reaches at + 2 and the length is 2; for C3 followed by
    // 'a' it stops at at + 1 and 1 is returned.
    while (next < at + length && next < text.size() && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80) {
        ++next;
    }
    // A sequence cut short is one character per byte, as a decoder that replaces them shows it.
    return next == at + length ? length : 1;
}

std::size_t characterCount(const std::string& text) {
    std::size_t count = 0;
    // Stepping by each character's length moves through a broken sequence one byte at a time, so
    // each of its bytes is counted.
    for (std::size_t at = 0; at < text.size(); at += characterLength(text, at)) ++count;
    return count;
}

DrawBounds boundsOf(const DrawCall& call) {
    // A line keeps its end, while a text or box reaches from its position by its extent or size;
    // min and max then order the corners, so a line drawn up and to the left, or a negative size,
    // still gives min <= max.
    Vector2F far = call.end;
    if (call.kind == DrawKind::Text) {
        const Vector2F extent = textExtent(characterCount(call.text), call.scaleX, call.scaleY);
        far = Vector2F{call.position.X + extent.X, call.position.Y + extent.Y};
    } else if (call.kind != DrawKind::Line) {
        far = Vector2F{call.position.X + call.size.X, call.position.Y + call.size.Y};
    }
    return DrawBounds{Vector2F{std::min(call.position.X, far.X), std::min(call.position.Y, far.Y)},
                      Vector2F{std::max(call.position.X, far.X), std::max(call.position.Y, far.Y)}};
}

// Each draw is made in its place in the frame's list, which keeps its capacity from frame to frame.
void RecordingCanvas::drawString(const std::string& text, float scaleX, float scaleY) {
    // kind is left unset here because a newly emplaced DrawCall is Text by default.
    DrawCall& call = frameCalls.emplace_back();
    call.text = text;
    call.position = currentPosition;
    call.scaleX = scaleX;
    call.scaleY = scaleY;
    call.color = currentColor;
    call.plugin = currentDrawer;
}

void RecordingCanvas::drawLine(Vector2F start, Vector2F end, float width) {
    DrawCall& call = frameCalls.emplace_back();
    // A line starts at its given start, not at the canvas position set by setPosition.
    call.position = start;
    call.color = currentColor;
    call.plugin = currentDrawer;
    call.kind = DrawKind::Line;
    call.end = end;
    call.width = width;
}

void RecordingCanvas::drawBox(Vector2F boxSize, bool filled) {
    DrawCall& call = frameCalls.emplace_back();
    call.position = currentPosition;
    call.color = currentColor;
    call.plugin = currentDrawer;
    call.kind = filled ? DrawKind::Fill : DrawKind::Box;
    call.size = boxSize;
}

}  // namespace simhost
