#include "render/drawlist_renderer.h"

#include <algorithm>

#include "canvas/projection.h"

namespace simhost {

namespace {

ImU32 packed(SceneColor c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

ImU32 packed(LinearColor c) {
    auto unit = [](float channel) { return std::clamp(channel / 255.0F, 0.0F, 1.0F); };
    return ImGui::ColorConvertFloat4ToU32(ImVec4(unit(c.R), unit(c.G), unit(c.B), unit(c.A)));
}

}  // namespace

void drawScene(ImDrawList& list, const std::vector<SceneLayer>& layers) {
    for (const SceneLayer& layer : layers) {
        const ImU32 color = packed(layer.color);
        for (const auto& polygon : layer.polygons) {
            std::vector<ImVec2> points;
            for (const Vector2F& p : polygon) points.emplace_back(p.X, p.Y);
            list.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), color);
        }
        for (const auto& [a, b] : layer.segments)
            list.AddLine(ImVec2(a.X, a.Y), ImVec2(b.X, b.Y), color, layer.lineWidth);
    }
}

void drawCanvasText(ImDrawList& list, const std::vector<DrawCall>& calls, ImFont* font) {
    if (font == nullptr) font = ImGui::GetFont();
    for (const DrawCall& call : calls) {
        const float height = textCellHeight * call.scaleY;
        const ImU32 color = packed(call.color);
        for (std::size_t i = 0; i < call.text.size(); ++i) {
            const char glyph[2] = {call.text[i], '\0'};
            const ImVec2 cell(call.position.X + textCellWidth * call.scaleX * static_cast<float>(i), call.position.Y);
            const float advance = font->CalcTextSizeA(height, 1e9F, 0.0F, glyph).x;
            const int first = list.VtxBuffer.Size;
            list.AddText(font, height, cell, color, glyph);
            // Stretch the glyph's vertices sideways so it fills its cell, as the canvas measured it.
            const float stretch = advance > 0 ? textCellWidth * call.scaleX / advance : 1.0F;
            for (int v = first; v < list.VtxBuffer.Size; ++v) {
                list.VtxBuffer[v].pos.x = cell.x + (list.VtxBuffer[v].pos.x - cell.x) * stretch;
            }
        }
    }
}

}  // namespace simhost
