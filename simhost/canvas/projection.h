// The camera model shared by every canvas back end: rotation to basis vectors
// and world point to screen pixels, in double precision.
#pragma once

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

// A camera ready to project: its basis and focal length worked out once.
struct Projector {
    Projector(const CameraPose& camera, ScreenSize screen);

    // Points at or behind the camera plane land finitely off the screen, in the direction they lie.
    Vector2F operator()(Vector world) const;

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

// The 8x14 pixel cell per character at scale 1 that every renderer fills.
Vector2F textExtent(std::size_t characters, float scaleX, float scaleY);

inline constexpr double rotationUnitsPerTurn = 65536.0;

}  // namespace simhost
