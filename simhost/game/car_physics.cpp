#include "game/car_physics.h"

#include <algorithm>
#include <cmath>

#include "game/arena.h"

namespace simhost {

namespace {

constexpr int jumpHoldTicks = static_cast<int>(jumpHoldSeconds * ticksPerSecond + 0.5);
constexpr int secondJumpTicks = static_cast<int>(secondJumpSeconds * ticksPerSecond + 0.5);
// Walls, ceiling and goals met in one tick at the most: a corner's two walls and the ceiling, and
// room for a goal's edges.
constexpr int maxWallPasses = 4;

Vec3 horizontal(Vec3 v) { return {v.x, v.y, 0.0}; }

void useBoost(float& boost) {
    constexpr float perTick = static_cast<float>(boostUsePerSecond * tickSeconds);
    boost = boost > perTick ? boost - perTick : 0.0F;
}

// `speed` brought toward 0 by `by`, never past it.
double slowed(double speed, double by) {
    if (speed > by) return speed - by;
    if (speed < -by) return speed + by;
    return 0.0;
}

// The orientation whose forward, right and up are the axes given (orthonormal, up = forward × right).
void setOrientation(CarBody& car, const Axes& axes) {
    const double m00 = axes.forward.x, m10 = axes.forward.y, m20 = axes.forward.z;
    const double m01 = axes.right.x, m11 = axes.right.y, m21 = axes.right.z;
    const double m02 = axes.up.x, m12 = axes.up.y, m22 = axes.up.z;
    double* q = car.orientation;
    const double trace = m00 + m11 + m22;
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        q[0] = 0.25 * s, q[1] = (m21 - m12) / s, q[2] = (m02 - m20) / s, q[3] = (m10 - m01) / s;
    } else if (m00 > m11 && m00 > m22) {
        const double s = std::sqrt(1.0 + m00 - m11 - m22) * 2.0;
        q[0] = (m21 - m12) / s, q[1] = 0.25 * s, q[2] = (m01 + m10) / s, q[3] = (m02 + m20) / s;
    } else if (m11 > m22) {
        const double s = std::sqrt(1.0 + m11 - m00 - m22) * 2.0;
        q[0] = (m02 - m20) / s, q[1] = (m01 + m10) / s, q[2] = 0.25 * s, q[3] = (m12 + m21) / s;
    } else {
        const double s = std::sqrt(1.0 + m22 - m00 - m11) * 2.0;
        q[0] = (m10 - m01) / s, q[1] = (m02 + m20) / s, q[2] = (m12 + m21) / s, q[3] = 0.25 * s;
    }
}

// The car's heading on the floor's plane: its nose's, or for a car standing on its nose or its
// tail, its roof's.
Vec3 headingOf(const Axes& axes) {
    Vec3 heading = horizontal(axes.forward);
    if (dot(heading, heading) < 1e-12) heading = horizontal(axes.forward.z < 0.0 ? axes.up : -axes.up);
    const double size = length(heading);
    return size > 0.0 ? heading / size : Vec3{1.0, 0.0, 0.0};
}

// On its wheels on the floor, its heading kept.
void land(CarBody& car) {
    faceAlong(car, headingOf(axesOf(car)));
    car.location.z = carRestHeight;
    car.velocity.z = 0.0;
    car.spin = Vec3{};
    car.onGround = true;
    car.ticksSinceJump = -1;
    car.holdingJump = false;
    car.secondJumpUsed = false;
}

// On the floor: the throttle, brake or rolling along the heading, boost, and the steering's arc.
void drive(CarBody& car, float& boost, const ControllerInput& input) {
    const Vec3 heading = headingOf(axesOf(car));
    const Vec3 across{-heading.y, heading.x, 0.0};
    double forward = dot(car.velocity, heading);
    const double side = dot(car.velocity, across);
    const double throttle = input.Throttle;
    if (throttle != 0.0 && forward * throttle < 0.0) {
        forward = slowed(forward, brakingDeceleration * tickSeconds);
    } else if (throttle != 0.0) {
        forward += throttle * curveAt(throttleCurve, std::fabs(forward)) * tickSeconds;
    } else {
        forward = slowed(forward, rollingDeceleration * tickSeconds);
    }
    if (input.ActivateBoost && boost > 0.0F) {
        forward += boostAcceleration * tickSeconds;
        useBoost(boost);
    }
    // Never past the top speed, however fast a write left it: the arc's turn per tick stays small.
    forward = std::clamp(forward, -carMaxSpeed, carMaxSpeed);
    const double sharpness = input.Handbrake ? handbrakeTurnFactor : 1.0;
    const double angle =
        input.Steer * curveAt(steeringCurvature, std::fabs(forward)) * forward * tickSeconds * sharpness;
    const Turn turn = turnOfSmallAngle(angle);
    const Vec3 turned{heading.x * turn.cos - heading.y * turn.sin, heading.x * turn.sin + heading.y * turn.cos, 0.0};
    const double size = length(turned);
    const Vec3 nowHeading = turned / size;
    faceAlong(car, nowHeading);
    if (input.Handbrake) {
        // The velocity keeps its direction while the car turns under it; its part across the new
        // heading wears away.
        const Vec3 velocity = heading * forward + across * side;
        const Vec3 nowAcross{-nowHeading.y, nowHeading.x, 0.0};
        const double along = dot(velocity, nowHeading);
        const double sliding = slowed(dot(velocity, nowAcross), handbrakeSlideDeceleration * tickSeconds);
        car.velocity = nowHeading * along + nowAcross * sliding;
    } else {
        car.velocity = nowHeading * forward;
    }
    car.velocity = capped(car.velocity, carMaxSpeed);
    car.location += car.velocity * tickSeconds;
    car.location.z = carRestHeight;
}

// A press of the jump button in the air, soon enough after the first jump: a dodge along the
// stick's direction, or with the stick at rest a second jump.
void jumpAgain(CarBody& car, const ControllerInput& input, const Axes& axes) {
    car.secondJumpUsed = true;
    car.holdingJump = false;
    const Vec3 heading = headingOf(axes);
    const Vec3 across{-heading.y, heading.x, 0.0};
    const Vec3 stick = heading * -static_cast<double>(input.Pitch) + across * static_cast<double>(input.Yaw);
    const double size = length(stick);
    if (size == 0.0) {
        car.velocity += axes.up * jumpSpeed;
        return;
    }
    car.velocity += stick * (dodgeSpeed / size);
    car.velocity.z = 0.0;
}

// In the air: the jump's push while held (from the tick after the press), gravity, boost along the
// nose, and the stick turning the car.
void fly(CarBody& car, float& boost, const ControllerInput& input, bool pressed) {
    const Axes axes = axesOf(car);
    if (car.ticksSinceJump >= 0) ++car.ticksSinceJump;
    if (pressed && !car.secondJumpUsed && car.ticksSinceJump >= 0 && car.ticksSinceJump <= secondJumpTicks) {
        jumpAgain(car, input, axes);
    }
    car.holdingJump = car.holdingJump && input.Jump && car.ticksSinceJump <= jumpHoldTicks;
    if (car.holdingJump) car.velocity += axes.up * (jumpHoldAcceleration * tickSeconds);
    car.velocity.z -= carGravity * tickSeconds;
    if (input.ActivateBoost && boost > 0.0F) {
        car.velocity += axes.forward * (boostAcceleration * tickSeconds);
        useBoost(boost);
    }
    const Vec3 push = axes.right * (-input.Pitch * pitchAcceleration) + axes.up * (input.Yaw * yawAcceleration) +
                      axes.forward * (-input.Roll * rollAcceleration);
    car.spin = capped(car.spin + push * tickSeconds, carMaxSpin);
    spinOrientation(car.orientation, car.spin, tickSeconds);
    car.velocity = capped(car.velocity, carMaxSpeed);
    car.location += car.velocity * tickSeconds;
    if (car.location.z <= carRestHeight && car.velocity.z <= 0.0) land(car);
}

// The hitbox out of every wall, the ceiling and the goals it went into, its velocity into them
// stopped; a car that meets the floor so lands on it.
void keepInArena(CarBody& car) {
    static const double halfDiagonal =
        std::sqrt(hitboxLength * hitboxLength + hitboxWidth * hitboxWidth + hitboxHeight * hitboxHeight) / 2.0;
    constexpr double inverseRootTwo = 0.70710678118654752440084436210485;
    const double half[3] = {hitboxLength / 2.0, hitboxWidth / 2.0, hitboxHeight / 2.0};
    std::array<SurfaceContact, maxSurfaceContacts> contacts;
    for (int pass = 0; pass < maxWallPasses; ++pass) {
        const Axes axes = axesOf(car);
        const Vec3 axis[3] = {axes.forward, axes.right, axes.up};
        const Vec3 centre = car.location + axes.forward * hitboxForward + axes.up * hitboxUp;
        // Clear of every wall and the ceiling by the box's reach, and its lowest corner above the
        // floor (on its wheels it always is): nothing to ask of the surfaces one by one.
        const double ax = std::fabs(centre.x);
        const double ay = std::fabs(centre.y);
        const double lowest =
            centre.z - half[0] * std::fabs(axis[0].z) - half[1] * std::fabs(axis[1].z) - half[2] * std::fabs(axis[2].z);
        if (lowest > arenaFloor && centre.z + halfDiagonal < arenaCeiling && ax + halfDiagonal < arenaHalfWidth &&
            ay + halfDiagonal < arenaHalfLength && (arenaCornerReach - ax - ay) * inverseRootTwo > halfDiagonal) {
            return;
        }
        const std::size_t count = sphereContacts(centre, halfDiagonal, contacts);
        double deepestGap = 0.0;
        double deepestReach = 0.0;  // how far the box reaches along that surface's normal
        const SurfaceContact* deepest = nullptr;
        int into = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const Vec3 n = contacts[i].normal;
            double support = 0.0;
            for (int a = 0; a < 3; ++a) support += half[a] * std::fabs(dot(axis[a], n));
            const double gap = dot(centre - contacts[i].point, n) - support;
            if (gap < 0.0) ++into;
            if (gap < deepestGap) {
                deepestGap = gap;
                deepestReach = support;
                deepest = &contacts[i];
            }
        }
        if (deepest == nullptr) return;
        // Out to the box's reach from the surface, measured from the surface's point: from a car far
        // beyond a wall, adding the depth back would cancel to nothing in floating point.
        const Vec3 n = deepest->normal;
        const Vec3 fromPoint = centre - deepest->point;
        const Vec3 along = fromPoint - n * dot(fromPoint, n);
        const Vec3 outside = deepest->point + along + n * deepestReach;
        car.location = outside - axes.forward * hitboxForward - axes.up * hitboxUp;
        const double towards = dot(car.velocity, n);
        if (towards < 0.0) car.velocity -= n * towards;
        if (!car.onGround && n.z > 0.5) land(car);
        // Out of the only surface it was in: nothing more to ask (a corner asks again).
        if (into == 1) return;
    }
}

}  // namespace

void faceAlong(CarBody& car, Vec3 heading) {
    setOrientation(car, Axes{heading, Vec3{-heading.y, heading.x, 0.0}, Vec3{0.0, 0.0, 1.0}});
}

ControllerInput clampedInput(ControllerInput input) {
    for (float* axis : {&input.Throttle, &input.Steer, &input.Pitch, &input.Yaw, &input.Roll}) {
        *axis = std::clamp(*axis, -1.0F, 1.0F);
    }
    return input;
}

bool hasNaN(const ControllerInput& input) {
    return std::isnan(input.Throttle) || std::isnan(input.Steer) || std::isnan(input.Pitch) || std::isnan(input.Yaw) ||
           std::isnan(input.Roll);
}

bool sameInput(const ControllerInput& a, const ControllerInput& b) {
    return a.Throttle == b.Throttle && a.Steer == b.Steer && a.Pitch == b.Pitch && a.Yaw == b.Yaw && a.Roll == b.Roll &&
           a.Jump == b.Jump && a.ActivateBoost == b.ActivateBoost && a.Handbrake == b.Handbrake;
}

// The columns of the orientation's rotation matrix.
Axes axesOf(const CarBody& car) {
    const double w = car.orientation[0], x = car.orientation[1], y = car.orientation[2], z = car.orientation[3];
    const double xx = x * x, yy = y * y, zz = z * z;
    const double xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    return {Vec3{1.0 - 2.0 * (yy + zz), 2.0 * (xy + wz), 2.0 * (xz - wy)},
            Vec3{2.0 * (xy - wz), 1.0 - 2.0 * (xx + zz), 2.0 * (yz + wx)},
            Vec3{2.0 * (xz + wy), 2.0 * (yz - wx), 1.0 - 2.0 * (xx + yy)}};
}

Rotator rotatorOf(const CarBody& car) {
    const Axes axes = axesOf(car);
    const Vec3 f = axes.forward;
    const double level = std::sqrt(f.x * f.x + f.y * f.y);
    // Straight up or down, the yaw is the right axis's and the roll none.
    const Vec3 right0 = level > 0.0 ? Vec3{-f.y / level, f.x / level, 0.0} : axes.right;
    const Vec3 up0 = cross(f, right0);
    return Rotator{unitsToward(level, f.z), level > 0.0 ? unitsToward(f.x, f.y) : unitsToward(right0.y, -right0.x),
                   unitsToward(dot(axes.right, right0), dot(axes.right, up0))};
}

void setRotation(CarBody& car, Rotator rotation) { setOrientation(car, axesOf(rotation)); }

void tickCar(CarBody& car, float& boost, const ControllerInput& input) {
    const bool pressed = input.Jump && !car.jumpWasHeld;
    car.jumpWasHeld = input.Jump;
    if (car.onGround && pressed) {
        car.velocity += axesOf(car).up * jumpSpeed;
        car.onGround = false;
        car.secondJumpUsed = false;
        // The press's own tick flies without the hold's push; the count starts from it.
        car.ticksSinceJump = -1;
        car.holdingJump = false;
        fly(car, boost, input, false);
        // A car pressed down harder than the jump lifts it (a write, the ball on its roof) lands again.
        if (!car.onGround) {
            car.ticksSinceJump = 0;
            car.holdingJump = true;
        }
    } else if (car.onGround) {
        drive(car, boost, input);
    } else {
        fly(car, boost, input, pressed);
    }
    keepInArena(car);
}

CarHitbox hitboxOf(const CarBody& car) {
    const Axes axes = axesOf(car);
    CarHitbox box;
    box.centre = car.location + axes.forward * hitboxForward + axes.up * hitboxUp;
    box.axes = axes;
    box.velocity = car.velocity;
    box.ofMass = true;
    return box;
}

}  // namespace simhost
