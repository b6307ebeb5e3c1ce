// The PNG renderer as the rest of the host sees it: frames of the scene,
// PNG files, contact sheets and timeline charts. cairo and what it pulls in
// (fontconfig, freetype, pixman, X11's client libraries) live in the host's own
// libsimhost_render library, opened the first time a command asks for a
// picture; a run that writes none never maps them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/recording_canvas.h"
#include "game/world.h"
#include "render/frame_image.h"
#include "render/timeline_chart.h"

namespace simhost {

// Frames written to PNG files on threads of their own, in the order given.
class FrameFiles {
public:
    virtual ~FrameFiles() = default;  // finishes
    // Queues the file; waits while the queue is full. The reason once a write has failed.
    virtual std::optional<std::string> add(FrameImage image, std::filesystem::path file) = 0;
    // Writes what is queued; the first failure, if any.
    virtual std::optional<std::string> finish() = 0;
};

class RenderBackend {
public:
    // What a player would see: the arena, pads, ball, cars and every draw of the canvas.
    virtual FrameImage renderFrame(const World& world, const RecordingCanvas& canvas) const = 0;
    // The same scene, through the canvas's camera, with `calls` in place of the canvas's draws and
    // each marked in `outlined` boxed in red: a frame's expected and actual draws side by side.
    virtual FrameImage renderDraws(const World& world, const RecordingCanvas& canvas,
                                   const std::vector<DrawCall>& calls, const std::vector<bool>& outlined) const = 0;
    // The reason when the file cannot be written; nothing when it was.
    virtual std::optional<std::string> writePng(const FrameImage& image, const std::filesystem::path& file) const = 0;
    virtual std::unique_ptr<FrameFiles> frameFiles() const = 0;
    // A grid of frames scaled down, each labelled, in one PNG.
    virtual std::optional<std::string> writeContactSheet(const std::vector<std::filesystem::path>& frames,
                                                         const std::vector<std::string>& labels, int columns,
                                                         const std::filesystem::path& file) const = 0;
    // The chart, as PNG or SVG by the file's extension, with a row per plugin in `plugins`.
    virtual std::optional<std::string> writeTimelineChart(const std::filesystem::path& file, const TimelineData& data,
                                                          const std::vector<std::string>& plugins) const = 0;

protected:
    ~RenderBackend() = default;
};

// The renderer, its library opened on the first call and kept for the process. Nothing, with the
// reason in `error` (naming the library), when it cannot be loaded.
const RenderBackend* renderBackend(std::string& error);

// The entry point its library exports: `const void* simhost_render_backend(const char* hostVersion)`, giving the
// RenderBackend, or null for a host of another version.
inline constexpr const char* renderBackendEntryName = "simhost_render_backend";

}  // namespace simhost
