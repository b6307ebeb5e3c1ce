// One frame as the host draws it: the canvas takes the world camera's pose,
// every registered drawable runs against it, and then the console commands
// plugins queued during the frame run, in order.
#pragma once

#include "canvas/recording_canvas.h"
#include "core/host.h"

namespace simhost {

void drawFrame(Host& host, RecordingCanvas& canvas);

}  // namespace simhost
