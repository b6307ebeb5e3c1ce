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

#include "render/bounded_queue.h"
#include "render/png_renderer.h"

struct AVFrame;

namespace simhost {

// The largest picture both codecs take at their highest level (6.2).
inline constexpr int maxVideoSide = 8192;
inline constexpr long long maxVideoPixels = 35'651'584;
// The frame rates a video is made at: beyond them the codecs' time bases fail.
inline constexpr double minVideoFps = 1.0;
inline constexpr double maxVideoFps = 1000.0;
// Why a video of that size or rate cannot be made; nothing when it can.
std::optional<std::string> videoSizeProblem(int width, int height);
std::optional<std::string> videoRateProblem(double fps);

struct VideoQuality {
    int crf = -1;  // the codec's constant-quality level; -1: its default (23 for H.264, 33 for VP9)
};

class VideoEncoder {
public:
    // The codec, ready; the file is not touched yet. Nothing, with the reason in `error`, when the
    // codec cannot be opened.
    static std::unique_ptr<VideoEncoder> open(const std::filesystem::path& file, int width, int height, double fps,
                                              VideoQuality quality, std::string& error);
    // Empties the file (a local file, whatever its name looks like) and writes the container's
    // header. The reason when it cannot.
    std::optional<std::string> begin();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;
    ~VideoEncoder();  // finishes the file if finish() was not called

    // Converts the next frame to the codec's format and queues it; waits while the queue is full.
    // False once encoding has failed.
    bool add(const FrameImage& image);
    // Encodes what is queued, flushes the codec and closes the file. The reason when any of it failed.
    std::optional<std::string> finish();

    static bool supported(const std::filesystem::path& file);  // ".mp4" or ".webm"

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
