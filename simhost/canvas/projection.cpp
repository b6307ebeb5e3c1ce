/*
 * Turns camera rotations into basis vectors and world points into screen pixels, working in double
 * precision and narrowing to float only for the returned pixel. A Projector works out its basis
 * and focal length once from a pose and screen size. Its operator() runs toCamera and then
 * toScreen, except for points at or behind the camera plane, which it sends to a finite spot off
 * the screen. samePose lets a caller keep a Projector while the pose is unchanged, and aimAt goes
 * the other way, from two points to a pitch and yaw.
 */
#include "canvas/projection.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace simhost {

namespace {

double radians(std::int32_t units) {
    // A full turn is rotationUnitsPerTurn units, so 16384 units give pi/2 and negative units give
    // negative angles.
    return static_cast<double>(units) * 2.0 * std::numbers::pi / rotationUnitsPerTurn;
}

Direction cross(Direction a, Direction b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Comparing bits instead of values makes +0 and -0 differ and lets a not-a-number match itself, so
// a pose is always the same as itself.
bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

}  // namespace

bool samePose(const CameraPose& a, const CameraPose& b) {
    return sameBits(a.location.X, b.location.X) && sameBits(a.location.Y, b.location.Y) &&
           sameBits(a.location.Z, b.location.Z) && a.rotation.Pitch == b.rotation.Pitch &&
           a.rotation.Yaw == b.rotation.Yaw && a.rotation.Roll == b.rotation.Roll && sameBits(a.fov, b.fov);
}

CameraBasis basisOf(Rotator rotation) {
    const double pitch = radians(rotation.Pitch);
    const double yaw = radians(rotation.Yaw);
    const double roll = radians(rotation.Roll);
    const Direction forward{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    const Direction right0{-std::sin(yaw), std::cos(yaw), 0.0};
    // With zero pitch and yaw, forward is (1,0,0) and right0 is (0,1,0), and their cross product
    // gives up as (0,0,1).
    const Direction up0 = cross(forward, right0);
    // Roll turns right and up about the line of sight.
    const double c = std::cos(roll);
    const double s = std::sin(roll);
    const Direction right{c * right0.x + s * up0.x, c * right0.y + s * up0.y, c * right0.z + s * up0.z};
    const Direction up{c * up0.x - s * right0.x, c * up0.y - s * right0.y, c * up0.z - s * right0.z};
    return {forward, right, up};
}

// focal is the pixel distance at which half the screen width spans half the field of view: fov 90
// on a 1920-wide screen gives 960 / tan(45°) = 960.
Projector::Projector(const CameraPose& camera, ScreenSize screen)
    : camera(camera),
      screen(screen),
      basis(basisOf(camera.rotation)),
      focal((screen.width / 2.0) / std::tan(static_cast<double>(camera.fov) * std::numbers::pi / 360.0)) {}

Vector2F Projector::operator()(Vector world) const {
    const auto [depth, across, upward] = toCamera(world);
    const double halfWidth = screen.width / 2.0;
    const double halfHeight = screen.height / 2.0;

    if (depth <= 1e-6) {
        // Far enough out that no screen shows it, but a finite number a caller can still do arithmetic on.
        const double reach = 4.0 * (screen.width + screen.height);
        // On a 1920 by 1080 screen reach is 12000 pixels, and the point goes that far from the
        // screen centre along (across, -upward), since screen y grows downward.
        const double length = std::hypot(across, upward);
        // A point at the camera's own location has no direction, so it goes up and to the left.
        if (length == 0.0) return Vector2F{static_cast<float>(-reach), static_cast<float>(-reach)};
        return Vector2F{static_cast<float>(halfWidth + reach * across / length),
                        static_cast<float>(halfHeight - reach * upward / length)};
    }
    return toScreen(CameraPoint{depth, across, upward});
}

Vector2F textExtent(std::size_t characters, float scaleX, float scaleY) {
    // Five characters at scale 2 give 8*5*2 = 80 by 14*2 = 28 pixels; the height does not depend
    // on the character count.
    return Vector2F{textCellWidth * static_cast<float>(characters) * scaleX, textCellHeight * scaleY};
}

Rotator aimAt(Vector from, Vector target) {
    const double dx = static_cast<double>(target.X) - from.X;
    const double dy = static_cast<double>(target.Y) - from.Y;
    const double dz = static_cast<double>(target.Z) - from.Z;
    // A target straight along +Y gives a yaw of atan2(1,0)*rotationUnitsPerRadian = 16384, and
    // because the pitch uses the horizontal distance it stays within a quarter turn either way.
    return Rotator{static_cast<std::int32_t>(std::lround(std::atan2(dz, std::hypot(dx, dy)) * rotationUnitsPerRadian)),
                   static_cast<std::int32_t>(std::lround(std::atan2(dy, dx) * rotationUnitsPerRadian)), 0};
}

}  // namespace simhost
