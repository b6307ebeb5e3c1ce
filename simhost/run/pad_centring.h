// A heuristic of the reports, not a rule of the host: a draw whose box is centred on an arena
// pad's projection (within 1.5 pixels) is taken to be drawn over that pad, as an overlay that
// labels pads centres its labels. The run summary, the timeline and the window's inspector ask it.
#pragma once

#include <cstddef>
#include <optional>

#include "canvas/recording_canvas.h"
#include "game/world.h"

namespace simhost {

// The pad's index, or nothing when the draw is centred on no pad.
std::optional<std::size_t> padCentredUnder(const DrawCall& call, const RecordingCanvas& canvas, const World& world);

}  // namespace simhost
