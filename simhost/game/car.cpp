/*
 * Plugin writes land in the car's `motion`; a controlled car also gets them written into its
 * physics body. Any other car is marked as coasting off its course. Controlled cars advance by
 * `tickControls`, which first applies the timeline inputs due by that tick and then steps the
 * body. Cars on a path or driven get their whole `motion` from `placeOnPath` or `placeOnDrive`.
 */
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
    if (controls) {
        controls->body.location = Vec3::of(location);
        // A write can only take the car off the ground: it stays grounded only if it already was
        // and lies at or below rest height.
        controls->body.onGround = controls->body.onGround && location.Z <= carRestHeight;
    }
    // A controlled car's write becomes its physics state, so it never coasts; any other car leaves
    // its course until resumed.
    offPath = !controls;
}

void Car::setVelocity(Vector velocity) {
    if (!writable(refused, "CarWrapper::SetVelocity", velocity)) return;
    motion.velocity = velocity;
    if (controls) {
        controls->body.velocity = Vec3::of(velocity);
        // Sent upward, it leaves the floor; along the floor its wheels grip at the next tick.
        if (velocity.Z > 0.0F) controls->body.onGround = false;
    }
    offPath = !controls;
}

void Car::setRotation(Rotator rotation) {
    motion.rotation = rotation;
    if (controls) {
        simhost::setRotation(controls->body, rotation);
        // Until the next tick, `rotation()` returns exactly the rotator written instead of one
        // rebuilt from the body.
        controls->rotationWritten = true;
    }
    offPath = !controls;
}

Rotator Car::rotation() const {
    return controls && !controls->rotationWritten ? rotatorOf(controls->body) : motion.rotation;
}

void Car::setInput(ControllerInput input) {
    // A single NaN axis refuses the whole input, and the held input stays as it was.
    if (hasNaN(input)) {
        if (refused && *refused) {
            (*refused)(
                fmt::format("CarWrapper::SetInput refused (throttle {}, steer {}, pitch {}, yaw {}, roll {}): "
                            "every axis must be a number",
                            input.Throttle, input.Steer, input.Pitch, input.Yaw, input.Roll));
        }
        return;
    }
    held = clampedInput(input);
}

bool Car::onGround() const { return controls ? controls->body.onGround : motion.location.Z <= carRestHeight; }

Vector Car::angularVelocity() const { return controls ? controls->body.spin.toVector() : Vector{}; }

void Car::setBoostAmount(float amount) {
    // Infinity is refused here as well, although `setBoost` alone would clamp it to the limit.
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
    // Only horizontal speed is kept and slowed. For example, 1000 becomes 1000 − 525/120 =
    // 995.625, scaled along the same direction; a car slower than 4.375 stops.
    const double slowed = speed - coastingDeceleration * tickSeconds;
    velocity = slowed > 0.0 ? velocity * (slowed / speed) : Vec3{};
    Vec3 location = Vec3::of(motion.location) + velocity * tickSeconds;
    // Whenever `keepOnField` returns true, the car is stopped.
    if (keepOnField(location)) velocity = Vec3{};
    motion.location = location.toVector();
    motion.velocity = velocity.toVector();
}

void Car::placeOnPath(double t) {
    // Needs a course: `course` is dereferenced without a check.
    motion = Motion{carLocationAt(*course, t), carVelocityAt(*course, t), carRotationAt(*course, t)};
}

void Car::placeOnDrive(double t) {
    motion = Motion{carLocationAt(drive, t), carVelocityAt(drive, t), carRotationAt(drive, t)};
}

void Car::holdFrom(double t, ControllerInput input) {
    if (!controls) return;
    std::vector<ControlPoint>& timeline = controls->timeline;
    const ControlPoint point{t, clampedInput(input)};
    // A point at or before the last one's time replaces that point's input instead of being
    // appended, so the timeline's times stay increasing.
    if (!timeline.empty() && timeline.back().t >= t) {
        timeline.back().input = point.input;  // a later word at the same tick
        // If the replaced point was already passed, `nextPoint` steps back so the next
        // `waitForRound` applies the new input.
        if (controls->nextPoint == timeline.size()) controls->nextPoint = timeline.size() - 1;
    } else {
        timeline.push_back(point);
    }
}

void Car::kick(Vec3 change) {
    // Needs a controlled car. `motion` follows the body so plugins read the kicked velocity at
    // once.
    controls->body.velocity += change;
    motion.velocity = controls->body.velocity.toVector();
}

void Car::placeForKickoff(Vector spot) {
    CarBody& body = controls->body;
    body = CarBody{};
    body.location = Vec3::of(spot);
    // Horizontal direction to the field's centre (0, 0); the car's height is ignored.
    const Vec3 toCentre{-static_cast<double>(spot.X), -static_cast<double>(spot.Y), 0.0};
    faceAlong(body, toCentre / length(toCentre));
    setBoost(startingBoost);  // as at the start of a match
    motion = Motion{body.location.toVector(), Vector{}, rotatorOf(body)};
}

void Car::waitForRound(long long n) {
    // For example, tick 240 gives t = 2.0 s, and every point at or before 2.0 s is applied in
    // order, so the last one is held.
    const double t = static_cast<double>(n) / ticksPerSecond;
    std::vector<ControlPoint>& timeline = controls->timeline;
    // `p` refers to the stored `nextPoint`, so progress carries over between calls and no point is
    // applied twice.
    for (std::size_t& p = controls->nextPoint; p < timeline.size() && timeline[p].t <= t; ++p) {
        held = timeline[p].input;
    }
}

void Car::tickControls(long long n) {
    waitForRound(n);
    CarBody& body = controls->body;
    tickCar(body, boost, held);
    // Clears the flag `setRotation` set, so the rotation is read from the body again after this
    // tick.
    controls->rotationWritten = false;
    // Its rotation is read from the body when asked: most ticks nobody asks.
    motion.location = body.location.toVector();
    motion.velocity = body.velocity.toVector();
}

}  // namespace simhost
