// The video encoder as the rest of the host sees it. FFmpeg and the codecs
// it pulls in are over a hundred shared libraries, so the encoder lives in
// the host's own libsimhost_video library, opened the first time a run asks
// for a video; a run without one never maps them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "render/frame_image.h"
#include "render/video_limits.h"

namespace simhost {

// One video file being written, frame by frame, in order.
class VideoFile {
public:
    virtual ~VideoFile() = default;  // finishes the file if finish() was not called
    // Empties the file (a local file, whatever its name looks like) and writes the container's
    // header. The reason when it cannot.
    virtual std::optional<std::string> begin() = 0;
    // Queues the next frame; waits while the encoder is behind. False once encoding has failed.
    virtual bool add(const FrameView& image) = 0;
    // Encodes what is queued, flushes the codec and closes the file. The reason when any of it failed.
    virtual std::optional<std::string> finish() = 0;
};

class VideoBackend {
public:
    // The codec for `file` (.mp4 or .webm), ready; the file is not touched yet. Nothing, with the
    // reason in `error`, when the codec cannot be opened.
    virtual std::unique_ptr<VideoFile> open(const std::filesystem::path& file, int width, int height, double fps,
                                            VideoQuality quality, std::string& error) const = 0;

protected:
    ~VideoBackend() = default;
};

// The encoder, its library opened on the first call and kept for the process. Nothing, with the
// reason in `error` (naming the library), when it cannot be loaded.
const VideoBackend* videoBackend(std::string& error);

// The entry point its library exports: `const void* simhost_video_backend(const char* hostVersion)`, giving the
// VideoBackend, or null for a host of another version.
inline constexpr const char* videoBackendEntryName = "simhost_video_backend";

}  // namespace simhost
