// Where a draw was placed relative to the world: the arena pad whose
// projection its text is centred on, as an overlay drawing over the pads
// centres it. The run summary and the window's inspector both ask.
#pragma once

#include <cstddef>
#include <optional>

#include "canvas/recording_canvas.h"
#include "game/world.h"

namespace simhost {

// The pad's index, or nothing when the draw is centred on no pad (within 1.5 pixels).
std::optional<std::size_t> padUnder(const DrawCall& call, const RecordingCanvas& canvas, const World& world);

}  // namespace simhost
