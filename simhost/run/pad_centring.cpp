/*
 * Finds the pad whose projection lies within 1.5 pixels of a draw's box centre on both axes.
 */
#include "run/pad_centring.h"

#include <cmath>

namespace simhost {

std::optional<std::size_t> padCentredUnder(const DrawCall& call, const RecordingCanvas& canvas, const World& world) {
    const DrawBounds bounds = boundsOf(call);
    const float cx = (bounds.min.X + bounds.max.X) / 2;
    const float cy = (bounds.min.Y + bounds.max.Y) / 2;
    std::optional<std::size_t> match;
    for (std::size_t i = 0; i < world.pads().size(); ++i) {
        const Vector2F p = canvas.project(world.pads()[i].location());
        // There is no early exit, so when several pads are that close, the one with the highest
        // index is returned.
        if (std::fabs(p.X - cx) <= 1.5F && std::fabs(p.Y - cy) <= 1.5F) match = i;
    }
    return match;
}

}  // namespace simhost
