// Every number of the simulated match in one table, each read from the constant the simulation
// uses: docs/world.md's table is made from it (docs_test holds the page to it).
#pragma once

#include <array>

#include "game/arena.h"
#include "game/ball_physics.h"
#include "game/car.h"
#include "game/match.h"
#include "game/match_definition.h"

namespace simhost {

struct WorldNumber {
    const char* what;
    double value;
    const char* unit;
};

inline constexpr std::array<WorldNumber, 29> worldNumbers{{
    {"the floor, z =", arenaFloor, "uu"},
    {"the ceiling, z =", arenaCeiling, "uu"},
    {"the side walls, x = ±", arenaHalfWidth, "uu"},
    {"the back walls and goal lines, y = ±", arenaHalfLength, "uu"},
    {"the corner walls (at 45°), |x| + |y| =", arenaCornerReach, "uu"},
    {"a goal's mouth, |x| ≤", goalHalfWidth, "uu"},
    {"a goal's mouth, z ≤", goalHeight, "uu"},
    {"a goal's depth behind its goal line", goalDepth, "uu"},
    {"ticks a second of game time", ticksPerSecond, "per s"},
    {"the ball's radius (and its height at rest)", ballRadius, "uu"},
    {"gravity on the ball, down", ballGravity, "uu/s²"},
    {"drag: the share of the ball's velocity taken each second", ballDragPerSecond, ""},
    {"the ball's top speed", ballMaxSpeed, "uu/s"},
    {"the ball's top spin", ballMaxSpin, "rad/s"},
    {"restitution along the contact normal, off the arena and cars", ballRestitution, ""},
    {"Coulomb friction along the surface", ballFriction, ""},
    {"a car's hitbox: length", hitboxLength, "uu"},
    {"a car's hitbox: width", hitboxWidth, "uu"},
    {"a car's hitbox: height", hitboxHeight, "uu"},
    {"a car's hitbox: its centre forward of the car's location", hitboxForward, "uu"},
    {"a car's hitbox: its centre above the car's location", hitboxUp, "uu"},
    {"a coasting car's deceleration along the floor", coastingDeceleration, "uu/s²"},
    {"a match's length on its clock, by default", matchLength, "s"},
    {"from a goal to its kickoff, by default", defaultKickoffDelay, "s"},
    {"a large pad: radius", padPickupRadius, "uu"},
    {"a large pad: back after", padRespawnSeconds, "s"},
    {"a pad's boost at most, and a car's", boostLimit, ""},
    {"a small pad: radius", smallPadRadius, "uu"},
    {"a small pad: back after", smallPadRespawnSeconds, "s"},
}};

}  // namespace simhost
