// A run's frames as a video file, through FFmpeg's libraries: H.264 (libx264)
// in fragmented MP4 for ".mp4", VP9 (libvpx) in WebM for ".webm", at the run's
// frame rate and screen size. Both are playable as far as they were written, so
// a run that crashes keeps the frames muxed before the crash. Encoding runs on
// threads of its own: the frame loop converts each finished image and hands it
// over through a short queue, in order, and goes on rendering the next while
// the encoder works.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backend/video_backend.h"
#include "render/bounded_queue.h"
#include "render/frame_image.h"
#include "render/video_limits.h"

struct AVFrame;

namespace simhost {

class VideoEncoder final : public VideoFile {
public:
    // The codec, ready; the file is not touched yet. Nothing, with the reason in `error`, when the
    // codec cannot be opened.
    static std::unique_ptr<VideoEncoder> open(const std::filesystem::path& file, int width, int height, double fps,
                                              VideoQuality quality, std::string& error);
    // Empties the file (a local file, whatever its name looks like) and writes the container's
    // header. The reason when it cannot.
    std::optional<std::string> begin() override;
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    ~VideoEncoder() override;  // finishes the file if finish() was not called

    // Converts the next frame to the codec's format and queues it; waits while the queue is full.
    // False once encoding has failed.
    bool add(const FrameView& image) override;
    // Encodes what is queued, flushes the codec and closes the file. The reason when any of it failed.
    std::optional<std::string> finish() override;

private:
    struct Codec;
    explicit VideoEncoder(std::unique_ptr<Codec> codec);
    void encodeQueued();
    bool failed();

    std::unique_ptr<Codec> codec;
    BoundedQueue<AVFrame*> queue;  // converted, waiting for the encoder
    std::mutex failureLock;
    std::optional<std::string> failure;  // the first, under failureLock
    bool finished = false;               // the caller's thread only
    std::thread worker;
};

}  // namespace simhost
