// The car a player drives in `simhost play`: a simple kinematic model
// (throttle, brake and reverse, steering that needs speed, boost) kept on the
// field, and the chase camera that sits behind it.
#pragma once

#include "canvas/projection.h"
#include "game/world.h"
#include "pluginsdk/value_types.h"

namespace simhost {

struct DriveControls {
    bool throttle = false;
    bool brake = false;  // brakes while moving forward, reverses once stopped
    bool left = false;
    bool right = false;
    bool boost = false;  // faster, about 1.5 times, while the car has boost to burn
};

inline constexpr double boostSpeedFactor = 1.5;
inline constexpr double boostBurnPerSecond = 33.0;

class DrivenCar {
public:
    DrivenCar(Vector start, double headingRadians) : position(start), heading(headingRadians) {}

    // `boost` is the car's amount, burnt while boosting.
    void update(const DriveControls& controls, double seconds, float& boost);

    // Drives on from `motion`, a pose a plugin wrote: its place, its heading (along its velocity
    // while it moves, else as it is turned) and its speed along that heading.
    void adopt(const Motion& motion);

    Vector location() const { return position; }
    double speed() const { return velocity; }
    Vector velocityVector() const;  // units per second along the heading
    Rotator rotation() const;       // the heading as a yaw
    // Behind along the heading and up, as a following camera sits, looking at the car.
    CameraPose chaseCamera(float fov = 90.0F) const;

private:
    Vector position;
    double heading;
    double velocity = 0.0;
};

}  // namespace simhost
