// Pickup tracking: ties a pickup event to one of the six pads by distance and
// starts that pad's timer; the reset events clear them all.
#include <cmath>
#include <cstddef>

#include "plugin/Padwatch.h"

void Padwatch::onPickup(CarWrapper car) {
    if (!*enabled) {
        return;
    }
    const Vector carLocation = car.GetLocation();
    const float reach = static_cast<float>(pickupRadius);

    for (std::size_t i = 0; i < padLocations.size(); ++i) {
        const std::vector<float>& pad = padLocations[i];
        // Differences in float32, then squared and summed in double: the
        // rounding here decides the 500-unit boundary.
        const float dx = pad.at(0) - carLocation.X;
        const float dy = pad.at(1) - carLocation.Y;
        const float dz = pad.at(2) - carLocation.Z;
        const double squared = static_cast<double>(dx) * static_cast<double>(dx) +
                               static_cast<double>(dy) * static_cast<double>(dy) +
                               static_cast<double>(dz) * static_cast<double>(dz);
        const float distance = static_cast<float>(std::sqrt(squared));
        if (distance > reach) {
            continue;
        }
        ServerWrapper server = game->GetCurrentGameState();
        if (!server) {
            return;
        }
        pickupTimes.at(i) = server.GetSecondsElapsed();
        return;
    }
}

void Padwatch::resetTimers() {
    for (std::size_t i = 0; i < pickupTimes.size(); ++i) {
        pickupTimes.at(i) = 0.0F;
    }
}
