// What a video can be, known without the encoder: the file names, sizes, rates
// and quality the codecs take. The run refuses a video it cannot make from
// these before it loads the encoder's library or reads a plugin.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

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
// ".mp4" (H.264) or ".webm" (VP9).
bool videoFileSupported(const std::filesystem::path& file);

struct VideoQuality {
    int crf = -1;  // the codec's constant-quality level; -1: its default (23 for H.264, 33 for VP9)
};

}  // namespace simhost
