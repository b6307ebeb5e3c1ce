// The overlay's camera forward vector worked out independently of the module,
// operation by operation in float32, for tests and the benchmark baseline to
// compare against.
#pragma once

#include <cmath>

#include "pluginsdk/value_types.h"

namespace testsupport {

inline Vector referenceForward(Rotator rotation) {
    const float unit = 9.58738e-05F;
    const float pitch = static_cast<float>(rotation.Pitch) * unit;
    const float yaw = static_cast<float>(rotation.Yaw) * unit;
    const Vector f{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};
    const float length = std::sqrt(f.X * f.X + f.Y * f.Y + f.Z * f.Z);
    return Vector{f.X / length, f.Y / length, f.Z / length};
}

}  // namespace testsupport
