// A rotation's axes without the C library's sine and cosine, whose last bit
// differs between libraries (glibc on Linux, the Windows build's under Wine):
// the simulation turns hitboxes with these, so a match gives the same ball to
// the bit on every build.
#pragma once

#include "game/vec3.h"
#include "pluginsdk/value_types.h"

namespace simhost {

struct Turn {
    double sin = 0.0;
    double cos = 1.0;
};

// Of an angle in rotation units (65536 a turn), by a polynomial on the first eighth of a turn.
Turn turnOf(std::int32_t units);

// Of an angle in radians, of at most an eighth of a turn either way.
Turn turnOfSmallAngle(double radians);

// The heading of the direction (x, y) in rotation units, rounded to the nearest, as std::atan2
// gives it but by a series of its own, so that a car that faces along its motion has the same yaw,
// and the same hitbox, on every build. 0 for (0, 0).
std::int32_t unitsToward(double x, double y);

// Forward, right and up of a rotation, as the camera's projection composes them: pitch and yaw
// aim forward, roll turns right and up about it. The world is left-handed: at yaw 0 forward is +x
// and right is +y.
struct Axes {
    Vec3 forward;
    Vec3 right;
    Vec3 up;
};
Axes axesOf(Rotator rotation);

// An orientation as a unit quaternion (w, x, y, z): turned by the spin `spin` (rad/s, world axes)
// over `seconds`, to first order, renormalised.
void spinOrientation(double (&q)[4], Vec3 spin, double seconds);

}  // namespace simhost
