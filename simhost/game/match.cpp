/*
 * Builds the arena's pad sets, numbering each pad by its place in them, and answers plugins'
 * questions about the match clock, the kickoff countdown, the cars, the ball and the pads from
 * state the world owns and updates.
 */
#include "game/match.h"

namespace simhost {

std::vector<Pad> largePads() {
    std::vector<Pad> pads;
    for (const Vector location : largePadLocations) {
        // The index is the count before this push, so the pads number from 0 in order.
        pads.emplace_back(location, padPickupRadius, padRespawnSeconds, boostLimit, static_cast<int>(pads.size()));
    }
    return pads;
}

std::vector<Pad> standardPads() {
    std::vector<Pad> pads = largePads();
    for (const Vector2F place : smallPadPlaces) {
        // The small pads, at one fixed height, number on after the large ones.
        pads.emplace_back(Vector{place.X, place.Y, smallPadHeight}, smallPadRadius, smallPadRespawnSeconds,
                          smallPadBoost, static_cast<int>(pads.size()));
    }
    return pads;
}

float Pad::secondsUntilAvailable() const {
    // A pad the world has not yet given a clock counts as available at once.
    const double left = clock ? availableAt - *clock : 0.0;
    return left > 0.0 ? static_cast<float>(left) : 0.0F;
}

float Match::secondsRemaining() const {
    const double remaining = matchSeconds - gameTime;
    return remaining > 0.0 ? static_cast<float>(remaining) : 0.0F;
}

float Match::countdownSeconds() const {
    const double left = countdownEnd - gameTime;
    // Outside a countdown `countdownEnd` is -1, and the result is 0.
    return inCountdown() && left > 0.0 ? static_cast<float>(left) : 0.0F;
}

std::vector<pluginsdk::runtime::Actor*> Match::cars() const {
    std::vector<pluginsdk::runtime::Actor*> result;
    for (const auto& car : carList) result.push_back(car.get());
    return result;
}

// Null while the world holds no ball.
pluginsdk::runtime::Ball* Match::ball() const { return theBall ? &*theBall : nullptr; }

std::vector<pluginsdk::runtime::BoostPad*> Match::boostPads() const {
    std::vector<pluginsdk::runtime::BoostPad*> result;
    // The pads come back writable, because `padList` is a reference to the world's vector.
    for (Pad& pad : padList) result.push_back(&pad);
    return result;
}

}  // namespace simhost
