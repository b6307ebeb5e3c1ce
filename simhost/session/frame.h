// One frame, as `simhost run`, `simhost play`, `simhost check` and the tests all take it: the
// seven steps of session/frame_steps.h, in that order.
// The frame is noted for the crash line (crash_report.h) until the caller notes another, or none.
#pragma once

#include <cstddef>
#include <ostream>

#include "canvas/recording_canvas.h"
#include "scenario/scenario_player.h"
#include "session/run_logs.h"

namespace simhost {

struct FrameAt {
    std::size_t index;
    double t;
    ViewFrom view = ViewFrom::Scenario;
};

// The whole frame. False when a log could not be written; the failure is reported on `err`.
bool playFrame(ScenarioPlayer& player, const FrameAt& frame, RecordingCanvas& canvas, RunLogs& logs, std::ostream& err);

// Frame k of the player's scenario at the scenario's own time, with no logs to write; the frame
// is noted only while it plays.
void playFrame(ScenarioPlayer& player, std::size_t k, RecordingCanvas& canvas);

}  // namespace simhost
