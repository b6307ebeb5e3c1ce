// libsimhost_video: the FFmpeg encoder behind video_backend.h, loaded by the
// host only when a run asks for a video.
#include "backend/video_backend.h"
#include "video/video_encoder.h"

#include <cstring>

namespace simhost {

namespace {

class FfmpegVideo final : public VideoBackend {
public:
    std::unique_ptr<VideoFile> open(const std::filesystem::path& file, int width, int height, double fps,
                                    VideoQuality quality, std::string& error) const override {
        return VideoEncoder::open(file, width, height, fps, quality, error);
    }
};

}  // namespace

}  // namespace simhost

extern "C" __attribute__((visibility("default"))) const void* simhost_video_backend(const char* hostVersion) {
    static const simhost::FfmpegVideo video;
    return std::strcmp(hostVersion, SIMHOST_VERSION) == 0 ? &video : nullptr;
}
