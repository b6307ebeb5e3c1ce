// The view-cone test: the angle between the line of sight and the direction
// from the pad to the camera, logged, then compared with the cone.
#include <algorithm>
#include <cmath>

#include "overlay/angle_text.h"
#include "overlay/approximate_pi.h"
#include "plugin/Padwatch.h"
#include "plugin/log_message.h"

namespace {

float lengthOf(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

}  // namespace

bool Padwatch::isInView(Vector forward, Vector cameraPosition, Vector padPosition) {
    Vector toCamera{cameraPosition.X - padPosition.X, cameraPosition.Y - padPosition.Y,
                    cameraPosition.Z - padPosition.Z};
    const float toCameraLength = lengthOf(toCamera);
    toCamera.X /= toCameraLength;
    toCamera.Y /= toCameraLength;
    toCamera.Z /= toCameraLength;

    const float dot = toCamera.X * forward.X + toCamera.Y * forward.Y + toCamera.Z * forward.Z;
    float cosine = dot / lengthOf(forward) * lengthOf(toCamera);
    // Rounding can push a cosine just past +-1, where the arc cosine would give
    // not-a-number and hide a pad dead ahead. A not-a-number cosine (camera on
    // the pad) is left alone so that it still fails below.
    if (!std::isnan(cosine)) {
        cosine = std::clamp(cosine, -1.0F, 1.0F);
    }
    const float angle = std::acos(cosine);

    logMessage(angleText(angle));
    return static_cast<double>(viewConeRadians) >= approximatePi - static_cast<double>(angle);
}
