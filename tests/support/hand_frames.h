// Whole frames (session/frame.h) on a host a test moves by hand: each frame is played at the
// world's own game time and through its own camera, with no scenario of its own to move them,
// and pads are taken only by the pickups the test fires.
#pragma once

#include <cstddef>
#include <vector>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "scenario/scenario.h"
#include "scenario/scenario_player.h"
#include "session/run_logs.h"

namespace testsupport {

class HandFrames {
public:
    // Sets the world up as an empty scenario does: the clock starts at 0, a 300 s match, 0-0.
    explicit HandFrames(simhost::Host& host) : none(handMoved()), player(host, none) {}
    const std::vector<simhost::DrawCall>& play(simhost::RecordingCanvas& canvas);

private:
    static simhost::Scenario handMoved() {
        simhost::Scenario scenario;
        scenario.autoPickups = false;
        return scenario;
    }

    simhost::Scenario none;
    simhost::ScenarioPlayer player;
    simhost::RunLogs noLogs{std::nullopt, std::nullopt};
    std::size_t next = 0;
};

}  // namespace testsupport
