// What a testing API match holds: the host and the scenario's player, the canvas frames are drawn
// on, and what the test reads back (every frame's draws, the console's lines, the functions fired).
#pragma once

#include <deque>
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

    // The next frame, when the scenario's duration has one; the scenario's cvars first, before the
    // first frame (as a run applies them once every plugin is loaded).
    bool playFrame();
    // How many of the scenario's frames are at or before `seconds` (a frame's time is k / fps: a
    // time a test adds up from frame times rounds to the frame it means).
    std::size_t framesBy(double seconds) const;
    simhost::LoadedPlugin* plugin(std::string_view name) const;

    simhost::Scenario scenario;
    std::vector<ConsoleLine> lines;
    std::vector<FiredHook> fired;
    std::deque<Draws> frames;  // every frame played, by its index (a reference to one stays good)
    Draws none;
    simhost::Host host;
    simhost::ScenarioPlayer player;
    simhost::RecordingCanvas canvas;
    simhost::ExpectationCheck expectations;
    std::vector<std::string> failedExpects;
    bool cvarsApplied = false;
    bool framing = false;  // a frame is being played
};

}  // namespace pluginsdk::testing
