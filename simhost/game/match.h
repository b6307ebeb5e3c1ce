// The match as plugins read it: its clock and score, and the arena's pads.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "game/arena.h"
#include "game/ball.h"
#include "game/car.h"
#include "pluginsdk/runtime.h"

namespace simhost {

// A kickoff's countdown, from the ball's return to the centre until the cars may drive.
inline constexpr double kickoffCountdown = 3.0;

// A match's length on its clock.
inline constexpr double matchLength = 300.0;

class Pad final : public pluginsdk::runtime::BoostPad {
public:
    // `place`: its index in the arena's order (the world numbers the pads it is given anew).
    Pad(Vector location, float radius = padPickupRadius, float respawn = padRespawnSeconds, float boost = boostLimit,
        int place = 0)
        : where(location), reach(radius), respawn(respawn), boost(boost), place(place) {}

    Vector location() const override { return where; }
    float radius() const override { return reach; }
    float boostAmount() const override { return boost; }  // what taking it adds to the car's amount
    bool available() const override { return secondsUntilAvailable() == 0.0F; }
    float secondsUntilAvailable() const override;
    int index() const override { return place; }  // in the arena's order

    float respawnSeconds() const { return respawn; }
    double availableFrom() const { return availableAt; }  // simulated time from which it can be taken again

private:
    friend class World;

    Vector where;
    float reach;
    float respawn;
    float boost;
    double availableAt = 0.0;
    int place = 0;
    const double* clock = nullptr;  // the match's simulated time, set when the world takes the pad
};

// The arena's six large boost pads, and the full set of 34 (the large ones first).
std::vector<Pad> largePads();
std::vector<Pad> standardPads();

// The game clock reads clock_start + simulated time, narrowed to float as the game reports it; the
// match clock counts down from its start with the same time, and overtime begins where it reaches 0.
class Match final : public pluginsdk::runtime::Server {
public:
    Match(const std::vector<std::unique_ptr<Car>>& cars, std::optional<Ball>& ball, std::vector<Pad>& pads)
        : carList(cars), theBall(ball), padList(pads) {}

    Vector location() const override { return Vector{}; }
    Vector velocity() const override { return Vector{}; }
    Rotator rotation() const override { return Rotator{}; }
    pluginsdk::runtime::Car* asCar() override { return nullptr; }
    float secondsElapsed() const override { return static_cast<float>(clockStart + gameTime); }
    std::vector<pluginsdk::runtime::Actor*> cars() const override;
    pluginsdk::runtime::Ball* ball() const override;
    int teamScore(int team) const override { return team >= 0 && team < teamCount ? score[team] : 0; }
    float secondsRemaining() const override;
    bool overtime() const override { return secondsRemaining() <= 0.0F; }
    std::vector<pluginsdk::runtime::BoostPad*> boostPads() const override;
    Vector goalLocation(int team) const override { return simhost::goalLocation(team); }
    std::vector<Vector> kickoffSpots(int team) const override {
        return simhost::kickoffSpots(team, static_cast<float>(carRestHeight));
    }
    bool inCountdown() const override { return countdownEnd >= 0.0; }
    float countdownSeconds() const override;

    // Simulated seconds since the match began.
    double time() const { return gameTime; }

private:
    friend class World;

    double clockStart = 0.0;
    double gameTime = 0.0;
    double matchSeconds = matchLength;  // on the match clock at time 0
    int score[teamCount] = {0, 0};
    double countdownEnd = -1.0;                        // the time a kickoff's countdown ends, while one runs
    const std::vector<std::unique_ptr<Car>>& carList;  // the world's
    std::optional<Ball>& theBall;                      // the world's
    std::vector<Pad>& padList;                         // the world's
};

}  // namespace simhost
