// What a testing API match holds: the host and the scenario's player, the canvas frames are drawn
// on, and what the test reads back (every frame's draws, the console's lines, the functions fired).
#pragma once

#include <string_view>
#include <vector>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "pluginsdk/testing.h"
#include "scenario/scenario.h"
#include "scenario/scenario_player.h"
#include "session/expectations.h"

namespace pluginsdk::testing {

// In the order they must be made: the player holds the scenario, and the host's console writes to
// the lines until the host is gone.
struct Match::State {
    explicit State(simhost::Scenario parsed);
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The next frame, when the scenario's duration has one.
    bool playFrame();
    simhost::LoadedPlugin* plugin(std::string_view name) const;

    simhost::Scenario scenario;
    std::vector<ConsoleLine> lines;
    std::vector<FiredHook> fired;
    std::vector<Draws> frames;  // every frame played, by its index
    Draws none;
    simhost::Host host;
    simhost::ScenarioPlayer player;
    simhost::RecordingCanvas canvas;
    simhost::ExpectationCheck expectations;
    std::vector<std::string> failedExpects;
    bool cvarsApplied = false;
};

}  // namespace pluginsdk::testing
