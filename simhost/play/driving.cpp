/*
 * Moves the driven car as a single signed speed along a heading. update picks boost, throttle,
 * brake or coasting to change that speed, turns by steering scaled by grip, then clamps the
 * position to the side and back walls and the corners. adopt reads a plugin's pose back into
 * heading and speed. The other methods turn heading and speed back into a velocity vector, a yaw
 * and a chase camera.
 */
#include "play/driving.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "game/world.h"
#include "scenario/scenario.h"

namespace simhost {

namespace {

constexpr double acceleration = 1600.0;  // units/s^2 under throttle
constexpr double braking = 3500.0;
constexpr double rolling = 700.0;  // slowing with no pedal
constexpr double topSpeed = 2300.0;
constexpr double reverseSpeed = 700.0;
constexpr double turnRate = 2.4;  // radians/s at full grip
// The car's centre stays this far inside the arena's side and back walls.
constexpr double fieldX = arenaHalfWidth - 60.0;
constexpr double fieldY = arenaHalfLength - 60.0;

// Moves v toward 0 by amount without crossing it: 300 with amount 700 gives 0, and -1000 gives
// -300.
double towardsZero(double v, double amount) { return v > 0 ? std::max(0.0, v - amount) : std::min(0.0, v + amount); }

}  // namespace

void DrivenCar::update(const DriveControls& controls, double seconds, float& boost) {
    // Boost takes precedence over throttle and brake while any boost remains.
    const bool boosting = controls.boost && boost > 0.0F;
    if (boosting) {
        boost = static_cast<float>(std::max(0.0, boost - boostBurnPerSecond * seconds));
        // Boosting doubles the acceleration, capped at 1.5 times top speed (3450).
        velocity = std::min(topSpeed * boostSpeedFactor, velocity + 2.0 * acceleration * seconds);
    } else if (controls.throttle) {
        // Above top speed after a boost, the car slows back to it.
        velocity = velocity > topSpeed ? std::max(topSpeed, velocity - rolling * seconds)
                                       : std::min(topSpeed, velocity + acceleration * seconds);
    } else if (controls.brake) {
        // While moving forward, braking slows the car at 3500 but stops at 0 for that frame. From
        // 0 or below, it accelerates backwards at 1600, down to -700.
        velocity = velocity > 0 ? std::max(0.0, velocity - braking * seconds)
                                : std::max(-reverseSpeed, velocity - acceleration * seconds);
    } else {
        velocity = towardsZero(velocity, rolling * seconds);
    }
    // Grip is full from 500 units/s, so a stopped car cannot turn, and one at 250 turns at half
    // rate.
    const double grip = std::min(1.0, std::fabs(velocity) / 500.0);
    // The world is left-handed: a positive turn of the heading is to the driver's right.
    const double steer = (controls.right ? 1.0 : 0.0) - (controls.left ? 1.0 : 0.0);
    // While reversing the turn is flipped, so holding right swings the car the way a reversing car
    // turns.
    heading += steer * turnRate * grip * seconds * (velocity < 0 ? -1.0 : 1.0);
    position.X = static_cast<float>(std::clamp(position.X + std::cos(heading) * velocity * seconds, -fieldX, fieldX));
    position.Y = static_cast<float>(std::clamp(position.Y + std::sin(heading) * velocity * seconds, -fieldY, fieldY));
    // The corner walls stop it too.
    Vec3 onField = Vec3::of(position);
    if (keepOnField(onField)) position = onField.toVector();
}

void DrivenCar::adopt(const Motion& motion) {
    position = motion.location;
    const double vx = motion.velocity.X;
    const double vy = motion.velocity.Y;
    // Below 1 unit/s the velocity is too slow to give a direction, so the yaw sets the heading
    // instead.
    if (std::sqrt(vx * vx + vy * vy) > 1.0) {
        heading = std::atan2(vy, vx);
    } else {
        heading = motion.rotation.Yaw / rotationUnitsPerRadian;
    }
    // Sideways motion is dropped. When the heading follows the velocity this is the full planar
    // speed; with a yaw heading it can be negative.
    velocity = vx * std::cos(heading) + vy * std::sin(heading);
}

Vector DrivenCar::velocityVector() const {
    return Vector{static_cast<float>(std::cos(heading) * velocity), static_cast<float>(std::sin(heading) * velocity),
                  0.0F};
}

Rotator DrivenCar::rotation() const {
    // remainder brings the heading into [-pi, pi] before it is scaled to yaw units and rounded.
    return Rotator{
        0,
        static_cast<std::int32_t>(std::lround(std::remainder(heading, 2 * std::numbers::pi) * rotationUnitsPerRadian)),
        0};
}

CameraPose DrivenCar::chaseCamera(float fov) const {
    const Vector from{static_cast<float>(position.X - std::cos(heading) * followCameraDistance),
                      static_cast<float>(position.Y - std::sin(heading) * followCameraDistance),
                      position.Z + static_cast<float>(followCameraHeight)};
    return CameraPose{from, aimAt(from, position), fov};
}

}  // namespace simhost
