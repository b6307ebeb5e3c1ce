// Where the scripted things are at a given moment: cars along their paths and
// the camera along its keyframes or behind the car it follows.
#pragma once

#include <optional>

#include "canvas/projection.h"
#include "scenario/scenario.h"

namespace simhost {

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

// Keyframes: linear in location, rotation (rounded to whole units) and fov. No keyframes: the default view.
CameraPose keyframedCameraAt(const std::vector<CameraKeyframe>& keyframes, double t);
// The unit direction of `v` along the floor; nothing for one that has no part along it.
std::optional<Direction> horizontalOf(Vector v);

// Behind `target` along `travel` (a car's direction of travel), raised by the height, looking at it.
CameraPose followCameraAt(const FollowCamera& follow, Vector target, Direction travel);

}  // namespace simhost
