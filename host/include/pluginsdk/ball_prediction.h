// Where the ball will be: its flight tick by tick, as the host simulates it (gravity, drag, its
// caps, the arena's floor, walls, corners, ceiling and goals), with no car in its way. A plugin
// compiles it in (link pluginsdk::ball_prediction, or -lpluginsdk_ball_prediction): it is the
// plugin's own code, the same source as the host's ball, and needs no host to run.
#pragma once

#include <vector>

#include "pluginsdk/value_types.h"

// The ball as a plugin reads it from BallWrapper: GetLocation, GetVelocity, GetAngularVelocity.
struct BallState {
    Vector Location;
    Vector Velocity;
    Vector AngularVelocity;  // radians per second
};

// The ball's state at every tick (120 a second) for `seconds` from `now`: the first one tick after
// it. At most a minute's ticks; none for a negative or NaN number of seconds, or for a state with a
// NaN or infinite component (which the host refuses to write). The velocity and spin are capped
// first, as a write of them is.
std::vector<BallState> predictBall(const BallState& now, double seconds);
