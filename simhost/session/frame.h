// One frame, as `simhost run`, `simhost play`, `simhost check` and the tests all take it, in
// the order scenario files and plugins rely on:
//   1. the clock, the scenario's cars, the ball, (unless the caller drives the
//      view, as the window's chase camera does) its camera, and the match clock
//      move to the frame's time;
//   2. the plugins' Execute callbacks queued before this frame and their
//      SetTimeout callbacks now due run, in the order they were set;
//   3. the events due by then fire, those due together in file order;
//   4. what the match did fires its hooks: cars on available pads take them (the
//      pickup hook), then the ball's goals (the goal hook, the score risen) and
//      the kickoffs after them (the reset hook), in the order they happened;
//   5. every plugin's drawables draw on the canvas, through the world's camera,
//      in load order;
//   6. the console commands plugins queued with executeCommand during steps 2
//      to 5 run, in order;
//   7. the frame's draws go to the draw log, and the logs are flushed, so that
//      a run that stops or crashes later keeps every frame before it.
// The frame is noted for the crash line (crash_report.h) until the caller notes another, or none.
#pragma once

#include <cstddef>
#include <ostream>

#include "canvas/recording_canvas.h"
#include "scenario/scenario_player.h"
#include "session/run_logs.h"

namespace simhost {

enum class ViewFrom { Scenario, Caller };

struct FrameAt {
    std::size_t index;
    double t;
    ViewFrom view = ViewFrom::Scenario;
};

// The whole frame. False when a log could not be written; the failure is reported on `err`.
bool playFrame(ScenarioPlayer& player, FrameAt frame, RecordingCanvas& canvas, RunLogs& logs, std::ostream& err);

// Frame k of the player's scenario at the scenario's own time, with no logs to write; the frame
// is noted only while it plays.
void playFrame(ScenarioPlayer& player, std::size_t k, RecordingCanvas& canvas);

}  // namespace simhost
