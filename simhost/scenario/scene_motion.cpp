/*
 * Computes camera poses for a scenario, either interpolated between keyframes or trailing a
 * followed target.
 */
#include "scenario/scene_motion.h"

#include "game/path_interpolation.h"
#include "game/world.h"

namespace simhost {

CameraPose keyframedCameraAt(const std::vector<CameraKeyframe>& keyframes, double t) {
    if (keyframes.empty()) return defaultView();
    // A single keyframe gives the pose at every time, since there is no segment to interpolate.
    if (keyframes.size() == 1) return CameraPose{keyframes[0].location, keyframes[0].rotation, keyframes[0].fov};
    // segmentAt yields i, the first keyframe of the segment holding t, and the fraction f through
    // it; the pose blends keyframes i and i+1 by f.
    const auto [i, f] = segmentAt(keyframes, t);
    const CameraKeyframe& a = keyframes[i];
    const CameraKeyframe& b = keyframes[i + 1];
    return CameraPose{
        lerp(a.location, b.location, f),
        Rotator{lerpUnits(a.rotation.Pitch, b.rotation.Pitch, f), lerpUnits(a.rotation.Yaw, b.rotation.Yaw, f),
                lerpUnits(a.rotation.Roll, b.rotation.Roll, f)},
        static_cast<float>(lerp(a.fov, b.fov, f))};
}

CameraPose followCameraAt(const FollowCamera& follow, Vector target, Direction travel) {
    // Only travel's x and y are used. Example: target (100, 0, 0), travel (1, 0), distance 300 and
    // height 100 put the camera at (-200, 0, 100).
    const Vector from{static_cast<float>(target.X - travel.x * follow.distance),
                      static_cast<float>(target.Y - travel.y * follow.distance),
                      static_cast<float>(target.Z + follow.height)};
    return CameraPose{from, aimAt(from, target), follow.fov};
}

}  // namespace simhost
