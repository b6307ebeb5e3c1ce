// The simulated ball: one fixed tick of its flight, its bounces off the arena
// and its hits off cars' hitboxes. Only +, −, ×, ÷ and square roots (game/vec3.h,
// game/turns.h), so a match gives the same ball to the bit on every build.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "game/curve.h"
#include "game/turns.h"
#include "game/vec3.h"

namespace simhost {

inline constexpr int ticksPerSecond = 120;
inline constexpr double tickSeconds = 1.0 / ticksPerSecond;

inline constexpr float ballRadius = 92.75F;
inline constexpr double ballGravity = 650.0;           // uu/s², down
inline constexpr double ballDragKeptPerSecond = 0.97;  // of its velocity, kept each second
// The same a tick: 0.97^(1/120), written out so that no build computes it.
inline constexpr double ballDragKeptPerTick = 0.99974620548223953067;
inline constexpr double ballMaxSpeed = 6000.0;  // uu/s, the simulated ball's top speed
inline constexpr double ballMaxSpin = 6.0;      // rad/s
inline constexpr double ballRestitution = 0.6;  // along the contact normal, off the arena and cars
inline constexpr double ballFriction = 0.35;    // Coulomb, along the surface
// A ball meeting a surface slower than this along its normal stays on it instead of bouncing:
// twice what one tick of gravity adds, so a resting ball neither jitters nor creeps.
inline constexpr double ballRestingSpeed = 2.0 * ballGravity * tickSeconds;
// A ball found in a surface at a tick's start is put out by this share of its depth (the rest the
// next tick), as the real ball is; one deeper than its radius (written there) all at once.
inline constexpr double ballPushOutShare = 0.8;
// A surface this near the ball's radius is touched: a ball at rest on the floor is on it.
inline constexpr double ballContactSlop = 1e-6;

// Where the simulated ball is and how it moves; its orientation as a unit quaternion (w, x, y, z).
struct BallState {
    Vec3 location{0.0, 0.0, ballRadius};
    Vec3 velocity;
    Vec3 spin;  // angular velocity, rad/s
    double orientation[4] = {1.0, 0.0, 0.0, 0.0};
};

// `v` turned by the orientation `q` (a unit quaternion w, x, y, z).
Vec3 rotatedBy(const double (&q)[4], Vec3 v);

// A car's hitbox: an oriented box 118 long, 84 wide and 36 high, its centre 13.88 forward and
// 20.75 up from the car's location, turned with the car.
inline constexpr double hitboxLength = 118.0;
inline constexpr double hitboxWidth = 84.0;
inline constexpr double hitboxHeight = 36.0;
inline constexpr double hitboxForward = 13.88;
inline constexpr double hitboxUp = 20.75;

// Farther than this from a car's location, a ball cannot touch its hitbox, however it is turned:
// the centre's offset, the box's half-diagonal (less than half its three sides' sum) and the radius.
inline constexpr double carReach =
    hitboxForward + hitboxUp + (hitboxLength + hitboxWidth + hitboxHeight) / 2 + ballRadius;

// A car driven by its inputs hits the ball as a body of its mass, and adds the game's extra push:
// along the way from its hitbox's centre to the ball, the way's height scaled by `pushHeightShare`
// and `pushNoseShare` of its part along the car's nose taken away, of the size of their speed
// apart (at most `maxPushSpeed`) times the curve's share at that speed.
inline constexpr double carMass = 180.0;
inline constexpr double ballMass = 30.0;
inline constexpr double maxPushSpeed = 4600.0;
inline constexpr double pushHeightShare = 0.35;
inline constexpr double pushNoseShare = 0.35;
inline constexpr std::array<CurvePoint, 4> pushShares{{{0.0, 0.65}, {500.0, 0.65}, {2300.0, 0.55}, {4600.0, 0.30}}};

struct CarHitbox {
    Vec3 centre;
    Axes axes;
    Vec3 velocity;             // the car's
    bool ofMass = false;       // a car driven by its inputs: of its mass, with the extra push
    bool wasTouching = false;  // it touched the ball at the tick before
    // What the tick found: whether it touches the ball, and the change of the car's velocity.
    bool touching = false;
    Vec3 kick;
};
CarHitbox hitboxOf(Vector location, Rotator rotation, Vector velocity);

// One tick: the surfaces the last tick's move took it into, met; then gravity, drag, the caps, the
// move, and (when `hits`) the cars, each as of infinite mass unless it is `ofMass`. The index in `cars` of the last car
// it touched, if any.
std::optional<std::size_t> tickBall(BallState& ball, std::span<CarHitbox> cars, bool hits);

}  // namespace simhost
