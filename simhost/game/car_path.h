// A car's path: the points in time it passes and what it reads between them. The world places a
// car on a path at every tick (game/world.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "canvas/projection.h"
#include "pluginsdk/value_types.h"

namespace simhost {

inline constexpr float startingBoost = 33.0F;

struct PathPoint {
    double t = 0.0;
    Vector location;
    std::optional<Rotator> rotation;  // where the car faces from here
    std::optional<float> boost;       // the car's amount once it reaches this point
    std::optional<Vector> velocity =
        std::nullopt;  // what the car reads from here to the next point; else the segment's
};

// What a car's driver holds from time `t` on, to the next point.
struct ControlPoint {
    double t = 0.0;
    ControllerInput input;
};

struct CarScript {
    std::string name;
    std::vector<PathPoint> path;  // strictly increasing t; held at both ends
    // A car driven by its inputs instead of a path: where it starts and how it moves then, and
    // what its driver holds from each time on (strictly increasing t).
    bool controlled = false;
    Vector start;
    Vector startVelocity;
    Rotator startRotation;
    std::vector<ControlPoint> controls;
    std::optional<int> kickoffSpot;  // its team's spot at a kickoff; else by its order in the team
    int team = 0;
    float boost = startingBoost;
    bool pointVelocities = false;    // some point gives its velocity
    bool resumesAfterWrite = false;  // a write holds until the next frame, not for good
};

// Linear between path points, held before the first and after the last.
Vector locationAt(const std::vector<PathPoint>& path, double t);
inline Vector carLocationAt(const CarScript& car, double t) { return locationAt(car.path, t); }
// The exact velocity of the segment holding t, in units per second: at a point, the segment that
// starts there; zero while held before the first point or from the last.
Vector velocityAt(const std::vector<PathPoint>& path, double t);
// A car's: the velocity its last point at or before t gives, where its points give them (a
// recording's), else its segment's.
Vector carVelocityAt(const CarScript& car, double t);
// A point's rotation holds from it to the next point, turning linearly (whole units) to that point's
// when it gives one too, the shorter way round; along a segment from a point that gives none, the car faces along its
// travel: yaw from its direction, pitch and roll 0.
Rotator carRotationAt(const CarScript& car, double t);
// Unit horizontal direction of travel; while the car stands, the direction it last moved in
// (or will first move in); +x for a car that never moves.
Direction travelDirectionAt(const CarScript& car, double t);
// The unit direction of `v` along the floor; nothing for one that has no part along it.
std::optional<Direction> horizontalOf(Vector v);

}  // namespace simhost
