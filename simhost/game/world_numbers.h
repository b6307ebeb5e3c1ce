// Every number of the simulated match in one table, each read from the constant the simulation
// uses: docs/world.md's table is made from it (docs_test holds the page to it).
#pragma once

#include <array>
#include <span>

#include "game/arena.h"
#include "game/ball_physics.h"
#include "game/car.h"
#include "game/car_physics.h"
#include "game/curve.h"
#include "game/match.h"
#include "game/match_definition.h"
#include "game/rounded_arena.h"

namespace simhost {

// One row of the table: `what` is the wording the value follows, so many rows end in "=" or "≤"
// and read as a sentence once the value is put after it, and `unit` is empty for shares and
// masses, which have none.
struct WorldNumber {
    const char* what;
    // Whatever type each constant has in its own header, it is held here as a double.
    double value;
    const char* unit;
};

// The 57 in the type must equal the rows: one row more does not compile, and one row fewer leaves
// a last entry value-initialised with a null `what`, so adding a number means raising the count
// with it. Being constexpr, every constant named here must itself be usable at compile time.
inline constexpr std::array<WorldNumber, 57> worldNumbers{{
    {"the floor, z =", arenaFloor, "uu"},
    {"the ceiling, z =", arenaCeiling, "uu"},
    {"the side walls, x = ±", arenaHalfWidth, "uu"},
    {"the back walls and goal lines, y = ±", arenaHalfLength, "uu"},
    {"the corner walls (at 45°), |x| + |y| =", arenaCornerReach, "uu"},
    {"a goal's mouth, |x| ≤", goalHalfWidth, "uu"},
    {"a goal's mouth, z ≤", goalHeight, "uu"},
    {"a goal's depth behind its goal line", goalDepth, "uu"},
    {"the ball's arena: the joints where the floor, the ceiling and the walls meet, radius", arenaJointRadius, "uu"},
    {"the ball's arena: a goal's back, a half pipe whose axis runs along x at |y| =", goalBackAxisY, "uu"},
    {"the ball's arena: the goal's back's axis at z =", goalBackAxisZ, "uu"},
    {"the ball's arena: the goal's back's radius", goalBackRadius, "uu"},
    {"ticks a second of game time", ticksPerSecond, "per s"},
    {"the ball's radius (and its height at rest)", ballRadius, "uu"},
    {"gravity on the ball, down", ballGravity, "uu/s²"},
    {"drag: the share of the ball's velocity kept each second (0.97^(1/120) a tick)", ballDragKeptPerSecond, ""},
    {"the ball's top speed", ballMaxSpeed, "uu/s"},
    {"the ball's top spin", ballMaxSpin, "rad/s"},
    {"restitution along the contact normal, off the arena and cars", ballRestitution, ""},
    {"Coulomb friction along the surface", ballFriction, ""},
    {"the share of its depth a ball found in a surface at a tick's start is put out by", ballPushOutShare, ""},
    {"a car's hitbox: length", hitboxLength, "uu"},
    {"a car's hitbox: width", hitboxWidth, "uu"},
    {"a car's hitbox: height", hitboxHeight, "uu"},
    {"a car's hitbox: its centre forward of the car's location", hitboxForward, "uu"},
    {"a car's hitbox: its centre above the car's location", hitboxUp, "uu"},
    {"a coasting car's deceleration along the floor", coastingDeceleration, "uu/s²"},
    {"a car driven by its inputs: its location's height on the floor", carRestHeight, "uu"},
    {"a car driven by its inputs: gravity, down", carGravity, "uu/s²"},
    {"a car driven by its inputs: braking, with a throttle against the motion", brakingDeceleration, "uu/s²"},
    {"a car driven by its inputs: rolling to a stop, with no throttle", rollingDeceleration, "uu/s²"},
    {"a car driven by its inputs: boost's push along the nose", boostAcceleration, "uu/s²"},
    {"a car driven by its inputs: boost used", boostUsePerSecond, "per s"},
    {"a car driven by its inputs: top speed", carMaxSpeed, "uu/s"},
    {"a car driven by its inputs: the handbrake's sharper turn", handbrakeTurnFactor, "×"},
    {"a car driven by its inputs: a slide's loss of its speed across the heading", handbrakeSlideDeceleration, "uu/s²"},
    {"a car driven by its inputs: a jump's speed along its up, and a double jump's", jumpSpeed, "uu/s"},
    {"a car driven by its inputs: a held jump's push along its up", jumpHoldAcceleration, "uu/s²"},
    {"a car driven by its inputs: a jump's push held at most", jumpHoldSeconds, "s"},
    {"a car driven by its inputs: a second jump or dodge within", secondJumpSeconds, "s"},
    {"a car driven by its inputs: a dodge's speed along the stick", dodgeSpeed, "uu/s"},
    {"a car driven by its inputs: pitch's turn in the air", pitchAcceleration, "rad/s²"},
    {"a car driven by its inputs: yaw's turn in the air", yawAcceleration, "rad/s²"},
    {"a car driven by its inputs: roll's turn in the air", rollAcceleration, "rad/s²"},
    {"a car driven by its inputs: top spin", carMaxSpin, "rad/s"},
    {"a car's mass, in a hit by a car driven by its inputs", carMass, ""},
    {"the ball's mass", ballMass, ""},
    {"a touch's extra push: the speed apart it counts at most", maxPushSpeed, "uu/s"},
    {"a touch's extra push: the share of its way's height kept", pushHeightShare, ""},
    {"a touch's extra push: the share of its way along the car's nose taken away", pushNoseShare, ""},
    {"a match's length on its clock, by default", matchLength, "s"},
    {"from a goal to its kickoff, by default", defaultKickoffDelay, "s"},
    {"a large pad: radius", padPickupRadius, "uu"},
    {"a large pad: back after", padRespawnSeconds, "s"},
    {"a pad's boost at most, and a car's", boostLimit, ""},
    {"a small pad: radius", smallPadRadius, "uu"},
    {"a small pad: back after", smallPadRespawnSeconds, "s"},
}};

// The numbers that change with a speed, point by point (linear between, held beyond).
struct WorldCurve {
    // Worded like a WorldNumber's `what`, but for a whole curve rather than one value.
    const char* what;
    // The unit of the speed the curve's points are placed along.
    const char* atUnit;
    // The unit of the curve's value; empty for the push share, which is a ratio.
    const char* unit;
    // A view of the curve's own points, not a copy, so the table shows the very points the
    // simulation reads; a constexpr span can only point at arrays with static storage, so each
    // curve must be one.
    std::span<const CurvePoint> points;
};

// Each span takes its length from the named array, so a curve can gain or lose points with no edit
// here; adding a curve still means raising the 3.
inline constexpr std::array<WorldCurve, 3> worldCurves{{
    {"a full throttle's push along the heading, by forward speed", "uu/s", "uu/s²", throttleCurve},
    {"a full steer's curvature (1 / its circle's radius), by forward speed", "uu/s", "1/uu", steeringCurvature},
    {"a touch's extra push, as a share of the speed apart, by that speed", "uu/s", "", pushShares},
}};

}  // namespace simhost
