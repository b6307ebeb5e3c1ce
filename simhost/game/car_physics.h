// A car driven by its inputs: one fixed tick of its driving on the floor, its jumps and dodges, its
// turning in the air and its landing, inside the arena's walls. Only +, −, ×, ÷ and square roots
// (game/vec3.h, game/turns.h), so a match gives the same car to the bit on every build, as it does
// the ball.
#pragma once

#include <array>

#include "game/ball_physics.h"
#include "game/curve.h"
#include "game/turns.h"
#include "game/vec3.h"
#include "pluginsdk/value_types.h"

namespace simhost {

// Where a car's location is while it stands on its wheels on the floor.
inline constexpr double carRestHeight = 17.0;
inline constexpr double carGravity = 650.0;  // uu/s², down
// The throttle's push along the car's heading by its forward speed, at full throttle.
inline constexpr std::array<CurvePoint, 3> throttleCurve{{{0.0, 1600.0}, {1400.0, 160.0}, {1410.0, 0.0}}};
inline constexpr double brakingDeceleration = 3500.0;  // uu/s², a throttle against the motion
inline constexpr double rollingDeceleration = 525.0;   // uu/s², no throttle
inline constexpr double boostAcceleration = 991.667;   // uu/s², along the nose
inline constexpr double boostUsePerSecond = 33.3;
inline constexpr double carMaxSpeed = 2300.0;
// How sharply a full steer turns the car, by its speed: 1 / the radius of its circle.
inline constexpr std::array<CurvePoint, 6> steeringCurvature{
    {{0.0, 0.0069}, {500.0, 0.00398}, {1000.0, 0.00235}, {1500.0, 0.001375}, {1750.0, 0.0011}, {2300.0, 0.00088}}};
// With the handbrake the car turns this much more sharply while its velocity keeps its direction,
// losing its part across the car's heading at `handbrakeSlideDeceleration`: it slides.
inline constexpr double handbrakeTurnFactor = 2.0;
inline constexpr double handbrakeSlideDeceleration = 1500.0;  // uu/s²
inline constexpr double jumpSpeed = 291.667;                  // uu/s along the car's up, at the press
inline constexpr double jumpHoldAcceleration = 1458.333;      // uu/s² along its up while held
inline constexpr double jumpHoldSeconds = 0.2;
inline constexpr double secondJumpSeconds = 1.25;  // after the first, for a double jump or a dodge
inline constexpr double dodgeSpeed = 500.0;        // uu/s along the stick's direction on the floor's plane
// Turning in the air, about the car's right, up and forward axes, and at most this fast.
inline constexpr double pitchAcceleration = 12.5;  // rad/s²
inline constexpr double yawAcceleration = 9.1;     // rad/s²
inline constexpr double rollAcceleration = 38.3;   // rad/s²
inline constexpr double carMaxSpin = 5.5;          // rad/s

// Where a car driven by its inputs is and how it moves.
struct CarBody {
    Vec3 location{0.0, 0.0, carRestHeight};
    Vec3 velocity;
    Vec3 spin;                                     // angular velocity, rad/s, world axes
    double orientation[4] = {1.0, 0.0, 0.0, 0.0};  // a unit quaternion (w, x, y, z)
    bool onGround = true;
    bool jumpWasHeld = false;  // the jump button at the tick before
    int ticksSinceJump = -1;   // since its first jump, in the air after one; below 0: none
    bool holdingJump = false;  // its first jump's push goes on while the button is held
    bool secondJumpUsed = false;
};

// The input as a car takes it: every axis clamped to −1 to 1.
ControllerInput clampedInput(ControllerInput input);
bool hasNaN(const ControllerInput& input);
bool sameInput(const ControllerInput& a, const ControllerInput& b);

Axes axesOf(const CarBody& car);
// The body's orientation as rotation units, and back.
Rotator rotatorOf(const CarBody& car);
void setRotation(CarBody& car, Rotator rotation);
// Upright, facing along the unit horizontal direction `heading`.
void faceAlong(CarBody& car, Vec3 heading);

// One tick of a car: its driver's input, then the floor or the air, then the walls. Boosting uses
// up `boost` (0 to 100).
void tickCar(CarBody& car, float& boost, const ControllerInput& input);

// The car's hitbox, for the ball's hits.
CarHitbox hitboxOf(const CarBody& car);

}  // namespace simhost
