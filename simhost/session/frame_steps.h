// The steps of a frame (session/frame.h), in the order scenario files and plugins rely on, each
// with the functions it fires: `simhost run --help` and docs/scenarios.md are made from this table.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "core/host.h"

namespace simhost {

struct FrameStep {
    const char* what;
    std::array<const char*, 6> fires;  // the functions whose hooks it can fire, in no order; the rest null
};

inline constexpr std::array<FrameStep, 7> frameSteps{{
    {"the world steps to the frame's time: the clock and the match clock, the cars (on their paths, driven, or "
     "coasting after a write) and a simulated ball, at 120 ticks a second; then the scenario's ball path and "
     "(unless the caller drives the view, as the window's chase camera does) its camera move",
     {}},
    {"the plugins' Execute callbacks queued before this frame and their SetTimeout callbacks now due run, in the "
     "order they were set",
     {}},
    {"the events due by then fire, those due together in file order (a hook event fires the function it names)",
     {pickupFunction, replayFunction, resetFunction, goalFunction}},
    {"what the match did fires its hooks, in the order it happened: cars on available pads take them (with "
     "automatic pickups), cars touch the ball, the ball's goals go on the scoreboard, the kickoffs after them put "
     "the ball back and the cars on their spots, and their countdowns begin and end",
     {pickupFunction, touchFunction, goalFunction, resetFunction, countdownFunction, roundStartFunction}},
    {"every plugin's drawables draw on the canvas, through the world's camera, in load order", {}},
    {"the console commands plugins queued with executeCommand during steps 2 to 5 run, in order", {}},
    {"the frame's draws go to the draw log, and the logs are flushed, so that a run that stops or crashes later "
     "keeps every frame before it",
     {}},
}};

// The steps as numbered text, "1 ...; 2 ...", on lines of at most `width` characters.
std::string frameStepsText(std::size_t width);

}  // namespace simhost
