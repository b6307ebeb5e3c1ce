// The per-frame countdown overlay. The float32/double mix below is deliberate:
// each narrowing decides on which frame a number changes and where a pad
// stops being drawn, so it must not be simplified or fused.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "overlay/approximate_pi.h"
#include "plugin/Padwatch.h"

namespace {

// A yaw of 16384 units gives about 1.5708 radians, a quarter turn.
constexpr float rotationUnit = 9.58738e-05F;  // radians per rotation unit, nearest float32 to pi/32768
constexpr double degreesHalfTurn = 180.0;
// Elapsed seconds are subtracted from this and the result truncated, so the pad shows 10 on the
// pickup frame and 1 in its last second; just past 9.9999 s the value drops below expiryThreshold.
constexpr double countdownOrigin = 10.9999;
constexpr float expiryThreshold = 1.0F;
constexpr float fadeDistance = 6000.0F;
constexpr float centring = 0.5F;

// The unit line of sight comes from pitch and yaw only, so roll never changes it; the vector is
// normalised again to absorb float rounding.
Vector forwardOf(Rotator rotation) {
    const float pitch = static_cast<float>(rotation.Pitch) * rotationUnit;
    const float yaw = static_cast<float>(rotation.Yaw) * rotationUnit;
    Vector forward{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    const float length = std::sqrt(forward.X * forward.X + forward.Y * forward.Y + forward.Z * forward.Z);
    forward.X /= length;
    forward.Y /= length;
    forward.Z /= length;
    return forward;
}

}  // namespace

Vector toVector(std::vector<float> position) { return Vector{position.at(0), position.at(1), position.at(2)}; }

void Padwatch::drawCountdowns(CanvasWrapper canvas) {
    ServerWrapper server = game->GetCurrentGameState();
    if (!server) {
        return;
    }
    CameraWrapper camera = game->GetCamera();
    const Rotator rotation = camera.GetRotation();
    // The line of sight, worked out at the first pad that is tested against it.
    std::optional<Vector> forward;
    const Vector cameraPosition = camera.GetLocation();
    // The field of view is truncated to whole radians: 90 gives 1.57075, stored as 1, and 120
    // gives 2.0943, stored as 2.
    viewConeRadians = static_cast<std::int32_t>(
        static_cast<float>(static_cast<double>(camera.GetFOV()) * approximatePi / degreesHalfTurn));

    for (std::size_t i = 0; i < padLocations.size(); ++i) {
        const float slot = pickupTimes.at(i);
        // A zero slot means no timer is running, so the pad is skipped before any other work.
        if (slot == 0.0F) {
            continue;
        }
        const float now = server.GetSecondsElapsed();
        const float remaining = static_cast<float>(countdownOrigin - static_cast<double>(now - slot));
        // Clearing the slot ends the countdown, so every later frame skips this pad.
        if (remaining < expiryThreshold) {
            pickupTimes.at(i) = 0.0F;
            continue;
        }

        const Vector padPosition = toVector(padLocations.at(i));
        const float dx = cameraPosition.X - padPosition.X;
        const float dy = cameraPosition.Y - padPosition.Y;
        const float dz = cameraPosition.Z - padPosition.Z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The fade is linear: 0 units gives 1, 3000 gives 0.5, and 6000 or more gives 0, which is
        // then scaled by the scale setting. A zero size skips the view test and the drawing.
        float size = std::fabs(distance) > fadeDistance ? 0.0F : (fadeDistance - std::fabs(distance)) / fadeDistance;
        size *= *textScale;
        if (size == 0.0F) {
            continue;
        }
        if (!forward) {
            forward = forwardOf(rotation);
        }
        if (!isInView(*forward, cameraPosition, padPosition)) {
            continue;
        }

        // The cast truncates, so 3.7 seconds left shows as 3.
        const std::string text = std::to_string(static_cast<std::int32_t>(remaining));
        Vector2F screen = canvas.ProjectF(toVector(padLocations.at(i)));
        const Vector2F extent = canvas.GetStringSize(text, size, size);
        // The text is shifted by half its measured size so the number is centred on the pad's
        // projected point.
        screen.X -= centring * extent.X;
        screen.Y -= centring * extent.Y;
        canvas.SetColor(varManager->getCvar("ui_color").getColorValue());
        canvas.SetPosition(screen);
        canvas.DrawString(text, size, size);
    }
}
