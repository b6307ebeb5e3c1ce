#include "game/car.h"

#include <cmath>

#include "game/arena.h"
#include "game/ball_physics.h"

namespace simhost {

void Car::setBoost(float amount) {
    // NaN compares false both ways: it becomes an empty tank, not a NaN the plugins would read.
    boost = amount > boostLimit ? boostLimit : (amount >= 0.0F ? amount : 0.0F);
}

void Car::setLocation(Vector location) {
    if (!writable(refused, "CarWrapper::SetLocation", location)) return;
    motion.location = location;
    offPath = true;
}

void Car::setVelocity(Vector velocity) {
    if (!writable(refused, "CarWrapper::SetVelocity", velocity)) return;
    motion.velocity = velocity;
    offPath = true;
}

void Car::setRotation(Rotator rotation) {
    motion.rotation = rotation;
    offPath = true;
}

void Car::setBoostAmount(float amount) {
    if (!std::isfinite(amount)) {
        if (refused && *refused) {
            (*refused)(fmt::format("CarWrapper::SetBoostAmount refused {}: it must be a finite number", amount));
        }
        return;
    }
    setBoost(amount);
}

void Car::coast() {
    Vec3 velocity{motion.velocity.X, motion.velocity.Y, 0.0};
    const double speed = length(velocity);
    const double slowed = speed - coastingDeceleration * tickSeconds;
    velocity = slowed > 0.0 ? velocity * (slowed / speed) : Vec3{};
    Vec3 location = Vec3::of(motion.location) + velocity * tickSeconds;
    if (keepOnField(location)) velocity = Vec3{};
    motion.location = location.toVector();
    motion.velocity = velocity.toVector();
}

void Car::placeOnPath(double t) {
    motion = Motion{carLocationAt(*course, t), carVelocityAt(*course, t), carRotationAt(*course, t)};
}

void Car::placeOnDrive(double t) {
    motion = Motion{carLocationAt(drive, t), carVelocityAt(drive, t), carRotationAt(drive, t)};
}

}  // namespace simhost
