// The canvas's record of a draw as the testing API shows it, and back.
#pragma once

#include "canvas/recording_canvas.h"
#include "pluginsdk/testing.h"

namespace pluginsdk::testing {

Draw drawOf(const simhost::DrawCall& call);
simhost::DrawCall callOf(const Draw& draw);

}  // namespace pluginsdk::testing
