// libsimhost_render: the PNG renderer behind render_backend.h, with cairo and
// libpng, loaded by the host only when a command asks for a picture.
#include "backend/render_backend.h"
#include "picture/png_renderer.h"
#include "picture/png_writer.h"
#include "picture/timeline_drawing.h"

#include <cstring>

namespace simhost {

namespace {

// Forwards each RenderBackend call to the picture module's free cairo and libpng functions. It
// holds no state, so one const instance can serve every caller.
class CairoRenderer final : public RenderBackend {
public:
    FrameImage renderFrame(const World& world, const RecordingCanvas& canvas) const override {
        return renderFrameImage(world, canvas);
    }
    FrameImage renderDraws(const World& world, const RecordingCanvas& canvas, const std::vector<DrawCall>& calls,
                           const std::vector<bool>& outlined) const override {
        return renderDrawsImage(world, canvas, calls, outlined);
    }
    std::optional<std::string> writePng(const FrameImage& image, const std::filesystem::path& file) const override {
        return writeFramePng(image, file);
    }
    // Each call makes a new PngWriter, which starts its own worker threads. The caller owns it,
    // and destroying it waits for the queued files.
    std::unique_ptr<FrameFiles> frameFiles() const override { return std::make_unique<PngWriter>(); }
    std::optional<std::string> writeContactSheet(const std::vector<std::filesystem::path>& frames,
                                                 const std::vector<std::string>& labels, int columns,
                                                 const std::filesystem::path& file) const override {
        return simhost::writeContactSheet(frames, labels, columns, file);
    }
    std::optional<std::string> writeTimelineChart(const std::filesystem::path& file, const TimelineData& data,
                                                  const std::vector<std::string>& plugins) const override {
        return simhost::writeTimelineChart(file, data, plugins);
    }
};

}  // namespace

}  // namespace simhost

// The exported entry point looked up in the loaded library. It hands out the one static renderer
// only when the host's version string equals the SIMHOST_VERSION this module was built with. A
// host of any other version gets null instead of a backend whose types may not match its own.
extern "C" __attribute__((visibility("default"))) const void* simhost_render_backend(const char* hostVersion) {
    static const simhost::CairoRenderer renderer;
    return std::strcmp(hostVersion, SIMHOST_VERSION) == 0 ? &renderer : nullptr;
}
