#include "game/turns.h"

namespace simhost {

namespace {

constexpr std::int32_t unitsPerTurn = 65536;
constexpr std::int32_t unitsPerQuarter = unitsPerTurn / 4;
constexpr std::int32_t unitsPerEighth = unitsPerTurn / 8;
constexpr double radiansPerUnit = 6.283185307179586476925286766559 / unitsPerTurn;

// Taylor series, in Horner's form, to well below a unit in the last place on [0, π/4].
double sineOfSmall(double x) {
    const double x2 = x * x;
    double sum = -1.0 / 1307674368000.0;
    for (const double term :
         {1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0, 1.0}) {
        sum = term + x2 * sum;
    }
    return x * sum;
}

double cosineOfSmall(double x) {
    const double x2 = x * x;
    double sum = 1.0 / 20922789888000.0;
    for (const double term : {-1.0 / 87178291200.0, 1.0 / 479001600.0, -1.0 / 3628800.0, 1.0 / 40320.0, -1.0 / 720.0,
                              1.0 / 24.0, -1.0 / 2.0, 1.0}) {
        sum = term + x2 * sum;
    }
    return sum;
}

}  // namespace

Turn turnOf(std::int32_t units) {
    const std::int32_t n = (units % unitsPerTurn + unitsPerTurn) % unitsPerTurn;
    const std::int32_t quadrant = n / unitsPerQuarter;
    const std::int32_t within = n % unitsPerQuarter;
    Turn turn;
    if (within <= unitsPerEighth) {
        turn = {sineOfSmall(within * radiansPerUnit), cosineOfSmall(within * radiansPerUnit)};
    } else {
        const double rest = (unitsPerQuarter - within) * radiansPerUnit;
        turn = {cosineOfSmall(rest), sineOfSmall(rest)};
    }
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

Axes axesOf(Rotator rotation) {
    const Turn pitch = turnOf(rotation.Pitch);
    const Turn yaw = turnOf(rotation.Yaw);
    const Turn roll = turnOf(rotation.Roll);
    const Vec3 forward{pitch.cos * yaw.cos, pitch.cos * yaw.sin, pitch.sin};
    const Vec3 right0{-yaw.sin, yaw.cos, 0.0};
    const Vec3 up0 = cross(forward, right0);
    return {forward, right0 * roll.cos + up0 * roll.sin, up0 * roll.cos - right0 * roll.sin};
}

}  // namespace simhost
