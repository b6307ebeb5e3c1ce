// One match as the world is set up from it (World::build): its clock, length, score and kickoff
// delay, the pads, the ball's start or path, the cars on their paths, and the player's own car.
// A scenario file says all of it (scenario/scenario.h); each has a default.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/arena.h"
#include "game/ball_physics.h"
#include "game/car_path.h"
#include "game/match.h"

namespace simhost {

// Seconds from a goal to the kickoff that puts the ball back in the centre.
inline constexpr double defaultKickoffDelay = 3.0;

struct BallScript {
    bool present = true;
    std::vector<PathPoint> path;  // empty: simulated from `start`
    BallState start;
};

struct MatchDefinition {
    double clockStart = 0.0;            // the game clock at simulated time 0
    double matchSeconds = matchLength;  // on the match clock at time 0
    int score[teamCount] = {0, 0};
    double kickoffDelay = defaultKickoffDelay;
    bool kickoffAtStart = false;           // the match starts with a kickoff, its countdown included
    std::optional<std::vector<Pad>> pads;  // none: the arena's six large pads
    BallScript ball;
    std::vector<CarScript> cars;  // each on its path, in this order
    std::string localCar;         // the player's own car, by name; empty: none
};

}  // namespace simhost
