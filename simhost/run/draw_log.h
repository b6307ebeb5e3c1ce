// The JSON Lines draw log: one object per DrawString call.
#pragma once

#include <cstddef>
#include <string>

#include "canvas/recording_canvas.h"

namespace simhost {

// Appends {"frame":k,"t":t,"text":...,"x":...,"y":...,"scale":[sx,sy],"color":[r,g,b,a],"plugin":...}
// and a newline.
void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call);

}  // namespace simhost
