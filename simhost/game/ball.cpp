/*
 * Shows plugins the ball either on a scenario's path, where `followPath` sets `motion`, or
 * simulated from a `BallState`. Every change to the simulated state ends in `publish`, which
 * copies location and velocity into `motion` for the readers and raises the version counter. A
 * plugin write is first checked to be finite. It then moves a ball on a path into simulation,
 * starting from where the path last put it, and the written field replaces that start.
 */
#include "game/ball.h"

#include <cmath>

#include "game/car.h"

namespace simhost {

Rotator Ball::rotation() const {
    if (!simulating) return motion.rotation;
    // The orientation's yaw, pitch and roll, in rotation units; read, never fed back into a tick.
    const double* q = state.orientation;
    const double w = q[0], x = q[1], y = q[2], z = q[3];
    // Rotation units per radian: 65536 to a full turn, so a quarter turn (π/2 rad) reads 16384.
    const double units = 65536.0 / (2.0 * 3.14159265358979323846);
    const double sinPitch = 2.0 * (w * y - z * x);
    // Rounding can push `sinPitch` just past ±1, where `asin` would give NaN; clamping keeps a
    // straight-up pitch at ±16384.
    const double pitch = std::asin(sinPitch > 1.0 ? 1.0 : (sinPitch < -1.0 ? -1.0 : sinPitch));
    const double yaw = std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z));
    const double roll = std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y));
    return Rotator{static_cast<std::int32_t>(std::lround(pitch * units)),
                   static_cast<std::int32_t>(std::lround(yaw * units)),
                   static_cast<std::int32_t>(std::lround(roll * units))};
}

pluginsdk::runtime::Actor* Ball::lastToucher() const { return touchedBy; }

void Ball::startSimulating() {
    if (simulating) return;
    // Spin and orientation restart from rest; the early return above keeps them on a ball that is
    // already simulated.
    state = BallState{};
    state.location = Vec3::of(motion.location);
    state.velocity = Vec3::of(motion.velocity);
    simulating = true;
}

void Ball::publish() {
    // Rotation is left empty here, since `rotation()` reads the quaternion while the ball is
    // simulated.
    motion = Motion{state.location.toVector(), state.velocity.toVector(), {}};
    ++changes;
}

void Ball::simulate(const BallState& start) {
    simulating = true;
    state = start;
    // The start is capped as a tick would cap it, so the first state plugins read is within the
    // top speed and spin.
    state.velocity = capped(state.velocity, ballMaxSpeed);
    state.spin = capped(state.spin, ballMaxSpin);
    publish();
}

void Ball::setLocation(Vector location) {
    if (!writable(refused, "BallWrapper::SetLocation", location)) return;
    startSimulating();
    state.location = Vec3::of(location);
    publish();
}

void Ball::setVelocity(Vector velocity) {
    if (!writable(refused, "BallWrapper::SetVelocity", velocity)) return;
    startSimulating();
    state.velocity = capped(Vec3::of(velocity), ballMaxSpeed);
    publish();
}

void Ball::setAngularVelocity(Vector spin) {
    if (!writable(refused, "BallWrapper::SetAngularVelocity", spin)) return;
    startSimulating();
    state.spin = capped(Vec3::of(spin), ballMaxSpin);
    publish();
}

std::optional<std::size_t> Ball::tick(std::span<CarHitbox> cars, bool hits) {
    // Published after every tick, even one that changed nothing, so `version()` rises once per
    // tick.
    const std::optional<std::size_t> touched = tickBall(state, cars, hits);
    publish();
    return touched;
}

}  // namespace simhost
