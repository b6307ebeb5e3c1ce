/*
 * Computes sines, cosines, headings and quaternion steps from +, −, ×, ÷ and square roots alone,
 * so every build gives the same bits. Angles in 65536-unit turns are folded into the first eighth
 * of a turn, where Taylor polynomials hold. `unitsToward` turns a direction back into units by an
 * arctangent series. `axesOf` composes three folded angles into forward, right and up.
 */
#include "game/turns.h"

#include <cmath>
#include <initializer_list>

namespace simhost {

namespace {

constexpr std::int32_t unitsPerTurn = 65536;
constexpr std::int32_t unitsPerQuarter = unitsPerTurn / 4;
constexpr std::int32_t unitsPerEighth = unitsPerTurn / 8;
// 2π over 65536: an eighth, 8192 units, is π/4, the edge of the series' range.
constexpr double radiansPerUnit = 6.283185307179586476925286766559 / unitsPerTurn;

// Taylor series, in Horner's form, to well below a unit in the last place on [0, π/4].
double sineOfSmall(double x) {
    const double x2 = x * x;
    // The highest term, −x¹⁴/15!, so the sum runs up to x¹⁵/15!.
    double sum = -1.0 / 1307674368000.0;
    for (const double term :
         {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0}) {
        sum = term + x2 * sum;
    }
    return x * sum;
}

double cosineOfSmall(double x) {
    const double x2 = x * x;
    // The highest term, x¹⁶/16!.
    double sum = 1.0 / 20922789888000.0;
    for (const double term : {-1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0,
                              1.0 / 24.0, -1.0 / 2.0, 1.0}) {
        sum = term + x2 * sum;
    }
    return sum;
}

}  // namespace

Turn turnOfSmallAngle(double radians) { return {sineOfSmall(radians), cosineOfSmall(radians)}; }

Turn turnOf(std::int32_t units) {
    // Wraps any value, negatives included, into [0, 65536): −1 becomes 65535.
    const std::int32_t n = (units % unitsPerTurn + unitsPerTurn) % unitsPerTurn;
    const std::int32_t quadrant = n / unitsPerQuarter;
    const std::int32_t within = n % unitsPerQuarter;
    Turn turn;
    // Past an eighth, sin and cos are the cos and sin of the rest of the quarter, so the series
    // never sees more than π/4; at 12288 units the rest is 4096, π/8.
    if (within <= unitsPerEighth) {
        turn = {sineOfSmall(within * radiansPerUnit), cosineOfSmall(within * radiansPerUnit)};
    } else {
        const double rest = (unitsPerQuarter - within) * radiansPerUnit;
        turn = {cosineOfSmall(rest), sineOfSmall(rest)};
    }
    // Each quadrant adds a quarter turn, and sin(θ+¼) = cos θ, cos(θ+¼) = −sin θ; at 16384 units,
    // quadrant 1 and 0 within, this gives sin 1, cos −0.
    switch (quadrant) {
        case 1:
            return {turn.cos, -turn.sin};
        case 2:
            return {-turn.sin, -turn.cos};
        case 3:
            return {-turn.cos, turn.sin};
        default:
            return turn;
    }
}

namespace {

// atan(u) for |u| <= 2 − √3, by its series to well below a unit in the last place.
double arctangentOfSmall(double u) {
    const double u2 = u * u;
    double sum = 0.0;
    // The sum u − u³/3 + u⁵/5 − … up to u²⁹/29, built from the highest term down.
    for (int k = 29; k >= 1; k -= 2) sum = 1.0 / k - u2 * sum;
    return u * sum;
}

}  // namespace

std::int32_t unitsToward(double x, double y) {
    constexpr double pi = 3.14159265358979323846264338327950288;
    constexpr double rootThree = 1.73205080756887729352744634150587237;
    constexpr double twoLessRootThree = 0.26794919243112270647255365849412763;
    const double ax = x < 0.0 ? -x : x;
    const double ay = y < 0.0 ? -y : y;
    if (ax == 0.0 && ay == 0.0) return 0;
    // The smaller over the larger keeps t in [0, 1]; a steep direction takes the complement, π/2 −
    // angle.
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;  // in [0, 1]
    // atan t = π/6 + atan((√3·t − 1)/(√3 + t)) brings t above 2 − √3 down to the series' reach.
    double angle = t > twoLessRootThree ? pi / 6.0 + arctangentOfSmall((rootThree * t - 1.0) / (rootThree + t))
                                        : arctangentOfSmall(t);
    if (steep) angle = pi / 2.0 - angle;
    // Mirrors across the y axis, then the x axis, into [−π, π]; (−1, 0) gives t 0, angle 0, then
    // π, which scales to 32768 units.
    if (x < 0.0) angle = pi - angle;
    if (y < 0.0) angle = -angle;
    return static_cast<std::int32_t>(std::lround(angle * (unitsPerTurn / (2.0 * pi))));
}

Axes axesOf(Rotator rotation) {
    const Turn pitch = turnOf(rotation.Pitch);
    const Turn yaw = turnOf(rotation.Yaw);
    const Turn roll = turnOf(rotation.Roll);
    // At rotation zero: forward (1, 0, 0), right (0, 1, 0), up their cross product (0, 0, 1).
    const Vec3 forward{pitch.cos * yaw.cos, pitch.cos * yaw.sin, pitch.sin};
    const Vec3 right0{-yaw.sin, yaw.cos, 0.0};
    const Vec3 up0 = cross(forward, right0);
    // Roll turns right and up about forward, both kept perpendicular to it.
    return {forward, right0 * roll.cos + up0 * roll.sin, up0 * roll.cos - right0 * roll.sin};
}

// q += ½·dt·(0, ω)·q, renormalised.
void spinOrientation(double (&q)[4], Vec3 spin, double seconds) {
    const Vec3 w = spin * (0.5 * seconds);
    // The quaternion product (0, w)·q, with w already scaled by half the step.
    const double dq[4] = {-w.x * q[1] - w.y * q[2] - w.z * q[3], w.x * q[0] + w.y * q[3] - w.z * q[2],
                          w.y * q[0] + w.z * q[1] - w.x * q[3], w.z * q[0] + w.x * q[2] - w.y * q[1]};
    double norm = 0.0;
    for (int i = 0; i < 4; ++i) {
        q[i] += dq[i];
        norm += q[i] * q[i];
    }
    // A first-order step lengthens q each time; dividing by its norm keeps it a unit.
    norm = std::sqrt(norm);
    for (int i = 0; i < 4; ++i) q[i] /= norm;
}

}  // namespace simhost
