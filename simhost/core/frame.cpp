/*
 * Draws one frame: camera pose, every drawable, then endFrame releases queued commands.
 */
#include "core/frame.h"

namespace simhost {

void drawFrame(Host& host, RecordingCanvas& canvas) {
    canvas.beginFrame(host.world().camera.pose);
    host.runDrawables(canvas);
    host.endFrame();
}

}  // namespace simhost
