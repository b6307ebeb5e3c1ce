#include "canvas/recording_canvas.h"

namespace simhost {

void RecordingCanvas::beginFrame(const CameraPose& pose) {
    projector = Projector(pose, screenSize);
    frameCalls.clear();
    setDrawer({});
}

void RecordingCanvas::setDrawer(std::string plugin) {
    currentDrawer = std::move(plugin);
    currentColor = initialColor;
    currentPosition = Vector2F{};
}

void RecordingCanvas::drawString(const std::string& text, float scaleX, float scaleY) {
    frameCalls.push_back(DrawCall{text, currentPosition, scaleX, scaleY, currentColor, currentDrawer});
}

}  // namespace simhost
