// The camera model shared by every canvas back end: rotation to basis vectors
// and world point to screen pixels, in double precision.
#pragma once

#include <cstddef>
#include <numbers>

#include "pluginsdk/value_types.h"

namespace simhost {

struct ScreenSize {
    int width = 1920;
    int height = 1080;
};

struct CameraPose {
    Vector location;
    Rotator rotation;
    float fov = 90.0F;  // horizontal, degrees
};

// Bit for bit the same pose (a zero's sign and a not-a-number's bits count): a projection worked
// out for one is the other's.
bool samePose(const CameraPose& a, const CameraPose& b);

struct Direction {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct CameraBasis {
    Direction forward;
    Direction right;
    Direction up;
};

CameraBasis basisOf(Rotator rotation);

// A point in the camera's frame: along the line of sight, to the right of it, above it.
struct CameraPoint {
    double depth;
    double across;
    double upward;
};

// A camera ready to project: its basis and focal length worked out once.
struct Projector {
    Projector(const CameraPose& camera, ScreenSize screen);

    // Points at or behind the camera plane land finitely off the screen, in the direction they lie.
    Vector2F operator()(Vector world) const;
    // The two halves of it, for those who clip before they project (scene geometry). Written here
    // so that every projection inlines them.
    CameraPoint toCamera(Vector world) const {
        const Direction d{static_cast<double>(world.X) - camera.location.X,
                          static_cast<double>(world.Y) - camera.location.Y,
                          static_cast<double>(world.Z) - camera.location.Z};
        const auto along = [&d](Direction axis) { return d.x * axis.x + d.y * axis.y + d.z * axis.z; };
        return CameraPoint{along(basis.forward), along(basis.right), along(basis.up)};
    }
    Vector2F toScreen(CameraPoint point) const {  // a point in front of the camera (depth > 0)
        return Vector2F{static_cast<float>(screen.width / 2.0 + focal * point.across / point.depth),
                        static_cast<float>(screen.height / 2.0 - focal * point.upward / point.depth)};
    }

    CameraPose camera;
    ScreenSize screen;
    CameraBasis basis;
    double focal;
};

inline Vector2F projectPoint(const CameraPose& camera, ScreenSize screen, Vector world) {
    return Projector(camera, screen)(world);
}

// Aims a camera at `target` from `from`: yaw and pitch from atan2, in rotation units rounded to the nearest, roll 0.
Rotator aimAt(Vector from, Vector target);

// The pixel cell per character at scale 1 that every renderer fills.
inline constexpr float textCellWidth = 8.0F;
inline constexpr float textCellHeight = 14.0F;
Vector2F textExtent(std::size_t characters, float scaleX, float scaleY);

inline constexpr double rotationUnitsPerTurn = 65536.0;
inline constexpr double rotationUnitsPerRadian = rotationUnitsPerTurn / (2.0 * std::numbers::pi);

}  // namespace simhost
