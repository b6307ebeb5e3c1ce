/*
 * Turns scene layers and the plugins' recorded draw calls into Dear ImGui draw-list primitives,
 * which ImGui paints in the order they were added. drawScene goes layer by layer, each layer's
 * filled polygons before its segments, so later layers cover earlier ones. drawCanvasCalls then
 * adds one primitive per call in recorded order; text is laid out one character per fixed-width
 * cell and each glyph is stretched sideways to fill its cell. Scene colours are already in 0..1,
 * while canvas colours are scaled down from 0..255.
 */
#include "render/drawlist_renderer.h"

#include <algorithm>

#include "canvas/projection.h"

namespace simhost {

namespace {

ImU32 packed(SceneColor c) { return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a)); }

// Canvas channels run 0..255 and are clamped after scaling, so 510 gives 1.0 and a negative value
// gives 0.
ImU32 packed(LinearColor c) {
    auto unit = [](float channel) { return std::clamp(channel / 255.0F, 0.0F, 1.0F); };
    return ImGui::ColorConvertFloat4ToU32(ImVec4(unit(c.R), unit(c.G), unit(c.B), unit(c.A)));
}

void drawText(ImDrawList& list, const DrawCall& call, ImFont* font) {
    const float height = textCellHeight * call.scaleY;
    const ImU32 color = packed(call.color);
    std::size_t cellIndex = 0;
    // `at` moves by each character's byte length while cellIndex moves by one, so a multi-byte
    // character still takes a single cell.
    for (std::size_t at = 0; at < call.text.size(); ++cellIndex) {
        // One character a cell, as the canvas counted them.
        const std::size_t length = characterLength(call.text, at);
        const std::string glyph = call.text.substr(at, length);
        at += length;
        const ImVec2 cell(call.position.X + textCellWidth * call.scaleX * static_cast<float>(cellIndex),
                          call.position.Y);
        // The wrap width of 1e9 keeps ImGui from wrapping, so this is the glyph's natural advance
        // at this height.
        const float advance = font->CalcTextSizeA(height, 1e9F, 0.0F, glyph.c_str()).x;
        // The vertex count before AddText marks where this glyph's vertices start, so only they
        // are stretched below.
        const int first = list.VtxBuffer.Size;
        list.AddText(font, height, cell, color, glyph.c_str());
        // Stretch the glyph's vertices sideways so it fills its cell, as the canvas measured it.
        const float stretch = advance > 0 ? textCellWidth * call.scaleX / advance : 1.0F;
        for (int v = first; v < list.VtxBuffer.Size; ++v) {
            list.VtxBuffer[v].pos.x = cell.x + (list.VtxBuffer[v].pos.x - cell.x) * stretch;
        }
    }
}

}  // namespace

void drawScene(ImDrawList& list, const std::vector<SceneLayer>& layers) {
    for (const SceneLayer& layer : layers) {
        const ImU32 color = packed(layer.color);
        for (const auto& polygon : layer.polygons) {
            std::vector<ImVec2> points;
            for (const Vector2F& p : polygon) points.emplace_back(p.X, p.Y);
            // AddConvexPolyFilled expects convex points, which clippedPolygon's output keeps.
            list.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()), color);
        }
        for (const auto& [a, b] : layer.segments)
            list.AddLine(ImVec2(a.X, a.Y), ImVec2(b.X, b.Y), color, layer.lineWidth);
    }
}

void drawCanvasCalls(ImDrawList& list, const std::vector<DrawCall>& calls, ImFont* font) {
    // Falls back to the font ImGui is using at the time of the call.
    if (font == nullptr) font = ImGui::GetFont();
    for (const DrawCall& call : calls) {
        const ImVec2 from(call.position.X, call.position.Y);
        const ImVec2 to(call.position.X + call.size.X, call.position.Y + call.size.Y);
        switch (call.kind) {
            case DrawKind::Text:
                drawText(list, call, font);
                break;
            case DrawKind::Line:
                list.AddLine(from, ImVec2(call.end.X, call.end.Y), packed(call.color), call.width);
                break;
            case DrawKind::Box:
                list.AddRect(from, to, packed(call.color));
                break;
            case DrawKind::Fill:
                list.AddRectFilled(from, to, packed(call.color));
                break;
        }
    }
}

}  // namespace simhost
