#include "game/car_path.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/path_interpolation.h"
#include "game/turns.h"

namespace simhost {

namespace {

// A car's angle turning from a to b the shorter way round: 32700 to −32700 is a turn of 136 units
// through a half turn, not one back through 0. Points less than a half turn apart turn as before.
std::int32_t turnUnits(std::int32_t a, std::int32_t b, double f) {
    constexpr std::int64_t turn = 65536;
    std::int64_t difference = (static_cast<std::int64_t>(b) - a) % turn;
    if (difference > turn / 2) difference -= turn;
    if (difference < -turn / 2) difference += turn;
    if (difference == static_cast<std::int64_t>(b) - a) return lerpUnits(a, b, f);
    return static_cast<std::int32_t>(std::lround(static_cast<double>(a) + static_cast<double>(difference) * f));
}

std::optional<Direction> horizontal(Vector from, Vector to) {
    const double dx = static_cast<double>(to.X) - from.X;
    const double dy = static_cast<double>(to.Y) - from.Y;
    // A square root, not hypot: the travel direction turns hitboxes, and must round alike on every build.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < 1e-9) return std::nullopt;
    return Direction{dx / length, dy / length, 0.0};
}

}  // namespace

Vector locationAt(const std::vector<PathPoint>& path, double t) {
    if (path.empty()) return Vector{};
    if (path.size() == 1) return path.front().location;
    const auto [i, f] = segmentAt(path, t);
    return lerp(path[i].location, path[i + 1].location, f);
}

Vector velocityAt(const std::vector<PathPoint>& path, double t) {
    if (path.size() < 2 || t < path.front().t || t >= path.back().t) return Vector{};
    // The segment that starts at or before t and ends after it, found by halving.
    const auto after = std::upper_bound(path.begin() + 1, path.end(), t,
                                        [](double time, const PathPoint& point) { return time < point.t; });
    const auto i = static_cast<std::size_t>(after - path.begin()) - 1;
    const double dt = path[i + 1].t - path[i].t;
    const Vector a = path[i].location;
    const Vector b = path[i + 1].location;
    return Vector{static_cast<float>((static_cast<double>(b.X) - a.X) / dt),
                  static_cast<float>((static_cast<double>(b.Y) - a.Y) / dt),
                  static_cast<float>((static_cast<double>(b.Z) - a.Z) / dt)};
}

Vector carVelocityAt(const CarScript& car, double t) {
    if (!car.pointVelocities) return velocityAt(car.path, t);
    const auto after = std::upper_bound(car.path.begin(), car.path.end(), t,
                                        [](double time, const PathPoint& point) { return time < point.t; });
    if (after == car.path.begin()) return Vector{};
    const PathPoint& at = *(after - 1);
    return at.velocity ? *at.velocity : velocityAt(car.path, t);
}

Rotator carRotationAt(const CarScript& car, double t) {
    const std::vector<PathPoint>& path = car.path;
    // The last point at or before t (the first, before it).
    const auto after = std::upper_bound(path.begin(), path.end(), t,
                                        [](double time, const PathPoint& point) { return time < point.t; });
    const std::size_t i = after == path.begin() ? 0 : static_cast<std::size_t>(after - path.begin()) - 1;
    if (!path.empty() && path[i].rotation) {
        const Rotator from = *path[i].rotation;
        if (i + 1 >= path.size() || !path[i + 1].rotation || t <= path[i].t) return from;
        const Rotator to = *path[i + 1].rotation;
        const double f = (t - path[i].t) / (path[i + 1].t - path[i].t);
        return Rotator{turnUnits(from.Pitch, to.Pitch, f), turnUnits(from.Yaw, to.Yaw, f),
                       turnUnits(from.Roll, to.Roll, f)};
    }
    const Direction travel = travelDirectionAt(car, t);
    return Rotator{0, unitsToward(travel.x, travel.y), 0};
}

Direction travelDirectionAt(const CarScript& car, double t) {
    if (car.path.size() < 2) return Direction{1.0, 0.0, 0.0};
    const std::size_t current = segmentAt(car.path, t).first;
    for (std::size_t i = current + 1; i-- > 0;) {
        if (const auto d = horizontal(car.path[i].location, car.path[i + 1].location)) return *d;
    }
    for (std::size_t i = current + 1; i + 1 < car.path.size(); ++i) {
        if (const auto d = horizontal(car.path[i].location, car.path[i + 1].location)) return *d;
    }
    return Direction{1.0, 0.0, 0.0};
}

std::optional<Direction> horizontalOf(Vector v) { return horizontal(Vector{}, v); }

}  // namespace simhost
