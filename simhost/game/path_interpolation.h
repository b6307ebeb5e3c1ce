// Between the points of a timed path: linear in each value, found by halving (a path may have
// hundreds of thousands of points and is asked at every tick).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "pluginsdk/value_types.h"

namespace simhost {

inline double lerp(double a, double b, double f) { return a + (b - a) * f; }

inline Vector lerp(Vector a, Vector b, double f) {
    return Vector{static_cast<float>(lerp(a.X, b.X, f)), static_cast<float>(lerp(a.Y, b.Y, f)),
                  static_cast<float>(lerp(a.Z, b.Z, f))};
}

inline std::int32_t lerpUnits(std::int32_t a, std::int32_t b, double f) {
    return static_cast<std::int32_t>(std::lround(lerp(a, b, f)));
}

// Index of the segment [i, i+1] holding t, with the fraction into it: the first segment whose end
// is at or after t. Points have a rising `t`.
template <typename Points>
std::pair<std::size_t, double> segmentAt(const Points& points, double t) {
    if (points.size() < 2 || t <= points.front().t) return {0, 0.0};
    if (t >= points.back().t) return {points.size() - 2, 1.0};
    const auto end = std::partition_point(points.begin() + 1, points.end(), [t](const auto& p) { return p.t < t; });
    const auto i = static_cast<std::size_t>(end - points.begin()) - 1;
    return {i, (t - points[i].t) / (points[i + 1].t - points[i].t)};
}

}  // namespace simhost
