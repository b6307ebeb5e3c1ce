// Draws a frame into Dear ImGui draw lists for the interactive window: the
// scene shapes behind everything, and the plugins' draws in front of it: lines
// and boxes as drawn, text with each character stretched to fill its 8x14 cell
// per scale unit.
#pragma once

#include <vector>

#include <imgui.h>

#include "canvas/recording_canvas.h"
#include "render/scene_geometry.h"

namespace simhost {

void drawScene(ImDrawList& list, const std::vector<SceneLayer>& layers);
// `font` null: the current font. A large font keeps big countdowns crisp.
void drawCanvasCalls(ImDrawList& list, const std::vector<DrawCall>& calls, ImFont* font = nullptr);

}  // namespace simhost
