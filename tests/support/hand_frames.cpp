/*
 * Plays one whole frame at the world's current game time and returns the draw calls the canvas
 * then holds.
 */
#include "support/hand_frames.h"

#include <iostream>

#include "crash/crash_report.h"
#include "session/frame.h"

namespace testsupport {

const std::vector<simhost::DrawCall>& HandFrames::play(simhost::RecordingCanvas& canvas) {
    const double t = player.host().world().match().time();
    // The post-increment numbers the frames 0, 1, 2 across calls.
    simhost::playFrame(player, simhost::FrameAt{next++, t, simhost::ViewFrom::Caller}, canvas, noLogs, std::cerr);
    simhost::noteFrame(std::nullopt);
    return canvas.calls();
}

}  // namespace testsupport
