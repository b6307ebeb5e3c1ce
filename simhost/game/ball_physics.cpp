#include "game/ball_physics.h"

#include <cmath>

#include "game/arena.h"

namespace simhost {

namespace {

// A solid ball's moment of inertia over its mass: (2/5) r².
constexpr double inertiaPerMass = 0.4 * ballRadius * ballRadius;
// Surfaces resolved in one tick at the most: the arena's deepest corner has three (two walls and
// the floor or ceiling); the rest is room for a goal's edges.
constexpr int maxSurfacePasses = 6;

// How much of a change of spin the ball can take, from 0 to 1, and stay within its top spin: the
// largest s with |spin + s·change| <= the cap.
double withinTopSpin(Vec3 spin, Vec3 change) {
    const double a = dot(change, change);
    const double b = 2.0 * dot(spin, change);
    const double c = dot(spin, spin) - ballMaxSpin * ballMaxSpin;
    if (a == 0.0 || dot(spin + change, spin + change) <= ballMaxSpin * ballMaxSpin) return 1.0;
    if (c >= 0.0) return 0.0;  // at the cap already: no turn past it
    const double s = (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
    return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}

// Off a still surface: the bounce along the normal, then friction that turns sliding into rolling,
// as far as the normal impulse allows.
void bounceOffSurface(BallState& ball, Vec3 normal) {
    const double approach = dot(ball.velocity, normal);
    if (approach >= 0.0) return;
    const double normalImpulse = -approach * (-approach < ballRestingSpeed ? 1.0 : 1.0 + ballRestitution);
    ball.velocity += normal * normalImpulse;
    // The contact point's velocity: the ball's, and its spin's at −r·normal from the centre.
    const Vec3 contact = ball.velocity - cross(ball.spin, normal) * ballRadius;
    const Vec3 slip = contact - normal * dot(contact, normal);
    const double slipSpeed = length(slip);
    if (slipSpeed == 0.0) return;
    // A tangential impulse J changes the contact's velocity by J (1 + r²/(I/m)) = 3.5 J.
    const double stopping = slipSpeed / (1.0 + ballRadius * ballRadius / inertiaPerMass);
    const double allowed = ballFriction * normalImpulse;
    Vec3 impulse = slip * (-(stopping < allowed ? stopping : allowed) / slipSpeed);
    Vec3 turn = cross(normal, impulse) * (-ballRadius / inertiaPerMass);
    // Friction turns the ball no faster than its top spin: past 6 rad/s × its radius a ball cannot
    // roll, and it slides on, slowed by drag alone, rather than braked down to rolling speed.
    const double share = withinTopSpin(ball.spin, turn);
    impulse = impulse * share;
    turn = turn * share;
    ball.velocity += impulse;
    ball.spin += turn;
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

// Out of every surface the ball overlaps: the deepest first, then the surfaces asked again from
// where that left it, so that a ball pushed out of one surface into another (a corner's two walls,
// or a wall a car pressed it into) leaves both, and one written far beyond a wall comes back by that
// wall before anything is measured from so far out.
void leaveSurfaces(BallState& ball) {
    std::array<SurfaceContact, maxSurfaceContacts> contacts;
    for (int pass = 0; pass < maxSurfacePasses; ++pass) {
        const std::size_t count = sphereContacts(ball.location, ballRadius, contacts);
        if (count == 0) return;
        std::size_t deepest = 0;
        double deepestGap = dot(ball.location - contacts[0].point, contacts[0].normal);
        for (std::size_t i = 1; i < count; ++i) {
            const double gap = dot(ball.location - contacts[i].point, contacts[i].normal);
            if (gap < deepestGap) {
                deepest = i;
                deepestGap = gap;
            }
        }
        // Out to the radius from the surface, measured from the surface's point: from a ball far
        // beyond the wall, adding the depth back would cancel to nothing in floating point.
        const SurfaceContact& contact = contacts[deepest];
        const Vec3 along = (ball.location - contact.point) - contact.normal * deepestGap;
        ball.location = contact.point + along + contact.normal * static_cast<double>(ballRadius);
        bounceOffSurface(ball, contact.normal);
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
    ball.velocity.z -= ballGravity * tickSeconds;
    ball.velocity = capped(ball.velocity * (1.0 - ballDragPerSecond * tickSeconds), ballMaxSpeed);
    ball.spin = capped(ball.spin, ballMaxSpin);
    ball.location += ball.velocity * tickSeconds;
    spinOrientation(ball.orientation, ball.spin, tickSeconds);
    leaveSurfaces(ball);
    std::optional<std::size_t> touched;
    if (hits) {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            cars[i].touching = hitCar(ball, cars[i]);
            if (cars[i].touching) touched = i;
        }
        // A car may have pressed it into a wall: it stays in the arena.
        if (touched) leaveSurfaces(ball);
    }
    ball.velocity = capped(ball.velocity, ballMaxSpeed);
    ball.spin = capped(ball.spin, ballMaxSpin);
    return touched;
}

}  // namespace simhost
