// Where the scenario's camera is at a given moment: along its keyframes or behind the car it
// follows (a car's own path is game/car_path.h).
#pragma once

#include "canvas/projection.h"
#include "scenario/scenario.h"

namespace simhost {

// Keyframes: linear in location, rotation (rounded to whole units) and fov. No keyframes: the default view.
CameraPose keyframedCameraAt(const std::vector<CameraKeyframe>& keyframes, double t);
// Behind `target` along `travel` (a car's direction of travel), raised by the height, looking at it.
CameraPose followCameraAt(const FollowCamera& follow, Vector target, Direction travel);

}  // namespace simhost
