/*
 * Checks a requested screen size and frame rate against the limits declared with them, returning
 * the message to show or nothing, and tests whether a file name's extension is one the encoder
 * takes.
 */
#include "render/video_limits.h"

#include <fmt/format.h>

namespace simhost {

std::optional<std::string> videoSizeProblem(int width, int height) {
    // The product is taken in long long: 8192x8192 passes the side limit, but its 67,108,864
    // pixels exceed the total.
    if (width <= maxVideoSide && height <= maxVideoSide && static_cast<long long>(width) * height <= maxVideoPixels) {
        return std::nullopt;
    }
    return fmt::format(
        "--video: a screen of {}x{} is larger than H.264 or VP9 at their highest level (6.2) take: at most {} pixels "
        "on a side and {} in all ({}x{})",
        width, height, maxVideoSide, maxVideoPixels, maxVideoSide, maxVideoPixels / maxVideoSide);
}

std::optional<std::string> videoRateProblem(double fps) {
    // A NaN fails both comparisons, so it gets the message.
    if (fps >= minVideoFps && fps <= maxVideoFps) return std::nullopt;
    return fmt::format("--video: a frame rate of {:g} fps cannot be encoded: expected {:g} to {:g} fps", fps,
                       minVideoFps, maxVideoFps);
}

bool videoFileSupported(const std::filesystem::path& file) {
    return file.extension() == ".mp4" || file.extension() == ".webm";
}

}  // namespace simhost
