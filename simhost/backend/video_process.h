// A run's video encoded in a process of its own. An encoder holds many frames
// before it gives any back (lookahead, frame threads: more with more cores), and
// a plugin that crashes the session would take them along: the frames are
// handed to a child through memory the two share, and the child, which runs no
// plugin code, finishes the file when its input ends, whether the session said
// it was done or died. A supervising parent waits for it (the session mirror
// names it) before it ends, so that the video is whole when the run's status is.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "backend/video_backend.h"

namespace simhost {

// The video of `backend` for `file`, its codec opened in the child; nothing, with the reason in
// `error`, when the codec cannot be opened. Call it before any plugin is loaded, while the process
// has no thread but its own: the child is forked, not started anew. Where no child can be had
// (Windows, or the system refuses one), the encoder runs in this process.
std::unique_ptr<VideoFile> openVideoInChild(const VideoBackend& backend, const std::filesystem::path& file, int width,
                                            int height, double fps, VideoQuality quality, std::string& error);

}  // namespace simhost
