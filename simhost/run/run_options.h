// What `simhost run` was asked to write, and how: the session's options (config: none by default)
// and the outputs of a run.
#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "session/session_options.h"

namespace simhost {

struct RunOptions : SessionOptions {
    std::optional<std::filesystem::path> contactSheet;
    std::optional<std::filesystem::path> video;     // .mp4 (H.264) or .webm (VP9), every frame
    int videoQuality = -1;                          // the codec's constant-quality level; -1: its default
    std::optional<std::filesystem::path> timeline;  // .png or .svg: the chart of the run
    std::optional<std::filesystem::path> expect;    // a draw log the run's draws must match
    double tolerance = 0.05;                        // pixels a position may be off from the expected one
    // With `expect`: a folder for the first frame whose draws differ, drawn twice over its scene
    // (expected.png, drawn.png) with the differing draws outlined: what a suite's report shows.
    std::optional<std::filesystem::path> differencePictures;
    bool updateExpect = false;  // write `expect` from this run instead of comparing
    // With `expect`: the only frames written and compared, rising; none: the scenario's expect_frames, else all.
    std::vector<std::size_t> expectFrames;
    bool strict = false;    // a logged error line fails the run
    bool progress = false;  // a progress bar on stderr while frames render
};

}  // namespace simhost
