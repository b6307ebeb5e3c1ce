#include "game/ball_physics.h"

#include <cmath>

#include <algorithm>
#include <utility>

#include "game/arena.h"
#include "game/rounded_arena.h"

namespace simhost {

namespace {

// A solid ball's moment of inertia over its mass: (2/5) r².
constexpr double inertiaPerMass = 0.4 * ballRadius * ballRadius;
// The times a tick asks the surfaces again, at the most: after each it leaves one it was deeper in
// than its radius (a ball written beyond a corner: two walls and the floor), with room to spare.
constexpr int maxSurfacePasses = 6;

// Off a still surface: the bounce along the normal (restitution on the speed it met the surface
// with), then friction: the whole Coulomb impulse that turns sliding into rolling, as far as the
// normal impulse allows, on the velocity; the spin it gives capped at the top spin, its way kept.
// A ball resting on a floor (slow, gravity into the surface) is held there: its normal impulse
// takes the tick's gravity to come (`gravityAhead`, a speed) into the surface as well, which
// friction also works against.
void bounceOffSurface(BallState& ball, Vec3 normal, double gravityAhead) {
    const double approach = dot(ball.velocity, normal);
    if (approach > 0.0) return;
    const double intoSurface = gravityAhead * normal.z;
    const bool resting = -approach < ballRestingSpeed;
    const double normalImpulse =
        resting ? -approach + (intoSurface > 0.0 ? intoSurface : 0.0) : -approach * (1.0 + ballRestitution);
    if (normalImpulse == 0.0) return;
    ball.velocity += normal * normalImpulse;
    // The contact point's velocity: the ball's, and its spin's at −r·normal from the centre.
    const Vec3 contact = ball.velocity - cross(ball.spin, normal) * ballRadius;
    const Vec3 slip = contact - normal * dot(contact, normal);
    const double slipSpeed = length(slip);
    if (slipSpeed == 0.0) return;
    // A tangential impulse J changes the contact's velocity by J (1 + r²/(I/m)) = 3.5 J.
    const double stopping = slipSpeed / (1.0 + ballRadius * ballRadius / inertiaPerMass);
    const double allowed = ballFriction * normalImpulse;
    const Vec3 impulse = slip * (-(stopping < allowed ? stopping : allowed) / slipSpeed);
    ball.velocity += impulse;
    ball.spin = capped(ball.spin + cross(normal, impulse) * (-ballRadius / inertiaPerMass), ballMaxSpin);
}

// The game's extra push of a car's touch on the ball.
Vec3 extraPush(const BallState& ball, const CarHitbox& car, Vec3 relative) {
    Vec3 way = ball.location - car.centre;
    way.z *= pushHeightShare;
    way -= car.axes.forward * (pushNoseShare * dot(way, car.axes.forward));
    const double size = length(way);
    if (size == 0.0) return Vec3{};
    const double speed = std::fmin(length(relative), maxPushSpeed);
    return way * (speed * curveAt(pushShares, speed) / size);
}

// Against the hitbox, worked out in the car's own axes: the nearest point of the box and the normal
// out of it, the ball put outside and its velocity relative to the car's reflected. False when the
// ball does not touch it.
bool hitCar(BallState& ball, CarHitbox& car) {
    const Vec3 axes[3] = {car.axes.forward, car.axes.right, car.axes.up};
    const double half[3] = {hitboxLength / 2.0, hitboxWidth / 2.0, hitboxHeight / 2.0};
    const Vec3 offset = ball.location - car.centre;
    const Vec3 relative = ball.velocity - car.velocity;
    double at[3];
    double nearest[3];
    double gap[3];
    for (int i = 0; i < 3; ++i) {
        at[i] = dot(offset, axes[i]);
        nearest[i] = at[i] < -half[i] ? -half[i] : (at[i] > half[i] ? half[i] : at[i]);
        gap[i] = at[i] - nearest[i];
    }
    const double distance = std::sqrt(gap[0] * gap[0] + gap[1] * gap[1] + gap[2] * gap[2]);
    if (distance >= ballRadius) return false;
    Vec3 normal;
    if (distance > 0.0) {
        normal = (axes[0] * gap[0] + axes[1] * gap[1] + axes[2] * gap[2]) / distance;
    } else {
        // The centre is in the box (or on its surface): out through the face it came in by, the one
        // it crossed least long ago at its speed relative to the car; at no such speed, the nearest.
        int face = -1;
        double since = 0.0;
        for (int i = 0; i < 3; ++i) {
            const double speed = dot(relative, axes[i]);
            if (speed == 0.0) continue;
            // Moving along +axis it came in by the −axis face, and the other way round.
            const double depth = speed > 0.0 ? at[i] + half[i] : half[i] - at[i];
            const double time = depth / std::fabs(speed);
            if (face < 0 || time < since) {
                face = i;
                since = time;
            }
        }
        double side = 0.0;
        if (face >= 0) {
            side = dot(relative, axes[face]) > 0.0 ? -1.0 : 1.0;
        } else {
            face = 0;
            for (int i = 1; i < 3; ++i) {
                if (half[i] - std::fabs(at[i]) < half[face] - std::fabs(at[face])) face = i;
            }
            side = at[face] < 0.0 ? -1.0 : 1.0;
        }
        nearest[face] = side * half[face];
        normal = axes[face] * side;
    }
    const Vec3 point = car.centre + axes[0] * nearest[0] + axes[1] * nearest[1] + axes[2] * nearest[2];
    ball.location = point + normal * static_cast<double>(ballRadius);
    const double approach = dot(relative, normal);
    // A ball settling onto a car rests on it, as on the floor.
    const double restitution = -approach < ballRestingSpeed ? 0.0 : ballRestitution;
    if (!car.ofMass) {
        if (approach < 0.0) ball.velocity = car.velocity + relative - normal * ((1.0 + restitution) * approach);
        return true;
    }
    if (approach < 0.0) {
        const Vec3 exchanged = normal * (-(1.0 + restitution) * approach);
        ball.velocity += exchanged * (carMass / (carMass + ballMass));
        car.kick = exchanged * (-ballMass / (carMass + ballMass));
    }
    if (!car.wasTouching) ball.velocity += extraPush(ball, car, relative);
    return true;
}

// How far the ball is into a surface it touches (0 when it only touches it).
double depthInto(const BallState& ball, const SurfaceContact& contact) {
    const double depth = ballRadius - dot(ball.location - contact.point, contact.normal);
    return depth > 0.0 ? depth : 0.0;
}

// Out of a surface by `share` of its depth, measured from the surface's point: from a ball far
// beyond the wall, adding the depth back would cancel to nothing in floating point.
void putOut(BallState& ball, const SurfaceContact& contact, double share) {
    const double gap = dot(ball.location - contact.point, contact.normal);
    const double depth = ballRadius - gap;
    const Vec3 along = (ball.location - contact.point) - contact.normal * gap;
    ball.location = contact.point + along + contact.normal * (ballRadius - (1.0 - share) * depth);
}

// The surfaces the ball touches or is in, met: each bounced off and put out of by `share` of its
// depth, the deepest first. One deeper than the ball's radius (a ball written far beyond a wall)
// is left at once and the surfaces asked again from there, before anything is measured from so far
// out; so is every surface it is in when `share` is 1 (a ball a car pressed into a wall).
// `gravityAhead` is the speed the tick's gravity is still to add, down.
void meetSurfaces(BallState& ball, double share, double gravityAhead) {
    // A ball written far beyond the arena is first brought to a radius beyond its bounds, whence it
    // leaves by the wall it is beyond: nothing is measured from so far out that the distances lose
    // their digits. (No flight gets there: a tick moves it less than its radius.)
    const double side = arenaHalfWidth + ballRadius;
    const double end = arenaHalfLength + goalDepth + ballRadius;
    ball.location = Vec3{std::clamp(ball.location.x, -side, side), std::clamp(ball.location.y, -end, end),
                         std::clamp(ball.location.z, arenaFloor - ballRadius, arenaCeiling + ballRadius)};
    std::array<SurfaceContact, maxSurfaceContacts> contacts;
    for (int pass = 0; pass < maxSurfacePasses; ++pass) {
        const std::size_t count = roundedSphereContacts(ball.location, ballRadius + ballContactSlop, contacts);
        if (count == 0) return;
        // Deepest first (a few at the most: sorted by insertion).
        for (std::size_t i = 1; i < count; ++i) {
            for (std::size_t j = i; j > 0 && depthInto(ball, contacts[j]) > depthInto(ball, contacts[j - 1]); --j) {
                std::swap(contacts[j], contacts[j - 1]);
            }
        }
        const double deepest = depthInto(ball, contacts[0]);
        if (deepest <= ballRadius && (share < 1.0 || deepest == 0.0)) {
            for (std::size_t i = 0; i < count; ++i) {
                putOut(ball, contacts[i], depthInto(ball, contacts[i]) > 0.0 ? share : 0.0);
                bounceOffSurface(ball, contacts[i].normal, gravityAhead);
            }
            return;
        }
        putOut(ball, contacts[0], 1.0);
        bounceOffSurface(ball, contacts[0].normal, gravityAhead);
    }
}

}  // namespace

Vec3 rotatedBy(const double (&q)[4], Vec3 v) {
    // v + 2w (u × v) + 2 u × (u × v), with u the quaternion's vector part.
    const Vec3 u{q[1], q[2], q[3]};
    const Vec3 t = cross(u, v) * 2.0;
    return v + t * q[0] + cross(u, t);
}

CarHitbox hitboxOf(Vector location, Rotator rotation, Vector velocity) {
    const Axes axes = axesOf(rotation);
    CarHitbox box;
    box.centre = Vec3::of(location) + axes.forward * hitboxForward + axes.up * hitboxUp;
    box.axes = axes;
    box.velocity = Vec3::of(velocity);
    return box;
}

std::optional<std::size_t> tickBall(BallState& ball, std::span<CarHitbox> cars, bool hits) {
    // What the last tick's move ran it into, met with the velocity it had: then this tick's gravity
    // and drag, and its move.
    meetSurfaces(ball, ballPushOutShare, ballGravity * tickSeconds);
    ball.velocity.z -= ballGravity * tickSeconds;
    ball.velocity = capped(ball.velocity * ballDragKeptPerTick, ballMaxSpeed);
    ball.spin = capped(ball.spin, ballMaxSpin);
    ball.location += ball.velocity * tickSeconds;
    spinOrientation(ball.orientation, ball.spin, tickSeconds);
    std::optional<std::size_t> touched;
    if (hits) {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            cars[i].touching = hitCar(ball, cars[i]);
            if (cars[i].touching) touched = i;
        }
        // A car may have pressed it into a wall: it stays in the arena.
        if (touched) meetSurfaces(ball, 1.0, 0.0);
    }
    ball.velocity = capped(ball.velocity, ballMaxSpeed);
    ball.spin = capped(ball.spin, ballMaxSpin);
    return touched;
}

}  // namespace simhost
