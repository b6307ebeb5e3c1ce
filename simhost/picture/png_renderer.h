// Renders what a player would see to PNG with cairo: the arena floor grid,
// the pads, the cars, and the plugin's text exactly where and how the canvas
// was told to draw it, each character filling its 8x14 cell per scale unit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "canvas/projection.h"
#include "canvas/recording_canvas.h"
#include "game/world.h"
#include "render/frame_image.h"

using cairo_surface_t = struct _cairo_surface;

namespace simhost {

FrameImage renderFrameImage(const World& world, const RecordingCanvas& canvas);
// The same scene with `calls` in place of the canvas's, each marked in `outlined` boxed in red.
FrameImage renderDrawsImage(const World& world, const RecordingCanvas& canvas, const std::vector<DrawCall>& calls,
                            const std::vector<bool>& outlined);
// The one PNG encoder of the host (libpng at its fastest level), for frames, contact sheets,
// screenshots and charts. Returns an error description, or nothing when the file was written.
std::optional<std::string> writeFramePng(const FrameImage& image, const std::filesystem::path& file);
// A cairo RGB24 image surface's pixels, as writeFramePng takes them.
FrameImage imageOfSurface(cairo_surface_t* surface);
std::optional<std::string> renderFramePng(const World& world, const RecordingCanvas& canvas,
                                          const std::filesystem::path& file);

// A grid of frames scaled down, each labelled, in one PNG.
std::optional<std::string> writeContactSheet(const std::vector<std::filesystem::path>& frames,
                                             const std::vector<std::string>& labels, int columns,
                                             const std::filesystem::path& file);

}  // namespace simhost
