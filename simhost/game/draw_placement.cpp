/*
 * Finds the arena pad a draw's text is centred on by projecting each pad to the screen and
 * comparing it with the centre of the text's measured extent.
 */
#include "game/draw_placement.h"

#include <cmath>

namespace simhost {

std::optional<std::size_t> padUnder(const DrawCall& call, const RecordingCanvas& canvas, const World& world) {
    const Vector2F extent = canvas.stringSize(call.text, call.scaleX, call.scaleY);
    // The text's centre is its position plus half its measured size on each axis.
    const float cx = call.position.X + extent.X / 2;
    const float cy = call.position.Y + extent.Y / 2;
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < world.pads.size(); ++i) {
        const Vector2F p = canvas.project(world.pads[i].location);
        // Each axis is checked on its own against 1.5 pixels, so the match area is a square. When
        // several pads match, the later index overwrites the earlier and the last one wins.
        if (std::fabs(p.X - cx) <= 1.5F && std::fabs(p.Y - cy) <= 1.5F) match = i;
    }
    return match;
}

}  // namespace simhost
