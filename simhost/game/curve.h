// A number that changes linearly with another between the points of a table, as the car's and the
// ball's rules give several.
#pragma once

#include <array>
#include <cstddef>

namespace simhost {

// A value that changes linearly between the points of a table, held beyond its ends.
struct CurvePoint {
    double at;
    double value;
};
template <std::size_t N>
double curveAt(const std::array<CurvePoint, N>& curve, double at) {
    if (at <= curve.front().at) return curve.front().value;
    for (std::size_t i = 1; i < N; ++i) {
        if (at <= curve[i].at) {
            const CurvePoint& a = curve[i - 1];
            const CurvePoint& b = curve[i];
            return a.value + (b.value - a.value) * ((at - a.at) / (b.at - a.at));
        }
    }
    return curve.back().value;
}

}  // namespace simhost
