// One frame as the host draws it: the canvas takes the world camera's pose,
// then every registered drawable runs against it.
#pragma once

#include "canvas/recording_canvas.h"
#include "core/host.h"

namespace simhost {

void drawFrame(Host& host, RecordingCanvas& canvas);

}  // namespace simhost
