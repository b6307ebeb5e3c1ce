/*
 * Draws one frame: the canvas is begun with the world camera's pose before the host draws into it.
 */
#include "frame.h"

namespace simhost {

CameraPose poseOf(const SceneCamera& camera) { return CameraPose{camera.location(), camera.rotation(), camera.fov()}; }

void drawFrame(Host& host, RecordingCanvas& canvas) {
    canvas.beginFrame(poseOf(host.world().camera));
    host.drawFrame(canvas);
}

}  // namespace simhost
