// The JSON Lines draw log: one object per draw. Text rows have no "kind" (so
// logs from before shapes read the same); lines, boxes and fills carry one.
#pragma once

#include <cstddef>
#include <string>

#include "canvas/recording_canvas.h"

namespace simhost {

// Appends {"frame":k,"t":t,"text":...,"x":...,"y":...,"scale":[sx,sy],"color":[r,g,b,a],"plugin":...}
// and a newline for a text;
// {"frame","t","kind":"line","from":[x,y],"to":[x,y],"width","color","plugin"} for a line;
// {"frame","t","kind":"box"|"fill","x","y","size":[w,h],"color","plugin"} for a box or a fill.
void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call);

}  // namespace simhost
