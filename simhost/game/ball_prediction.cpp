/*
 * Predicts the ball by running the same `tickBall` as the match, with no cars, for up to a minute.
 * It records location, velocity and spin after each tick.
 */
#include "pluginsdk/ball_prediction.h"

#include <cmath>

#include "game/ball_physics.h"

namespace {

// A minute of ticks.
constexpr double longestPrediction = 60.0;

}  // namespace

std::vector<BallState> predictBall(const BallState& now, double seconds) {
    std::vector<BallState> states;
    // The negated test also rejects a NaN `seconds`; any non-finite input gives an empty vector.
    if (!(seconds > 0.0) || !simhost::finite(now.Location) || !simhost::finite(now.Velocity) ||
        !simhost::finite(now.AngularVelocity)) {
        return states;
    }
    const double span = seconds < longestPrediction ? seconds : longestPrediction;
    // As the world counts a frame's ticks: the margin keeps a product just below a whole number.
    const auto ticks = static_cast<std::size_t>(std::floor(span * simhost::ticksPerSecond + 1e-6));
    simhost::BallState ball;
    ball.location = simhost::Vec3::of(now.Location);
    // Capped as `Ball::simulate` caps a start, so the prediction begins where the simulated ball
    // would.
    ball.velocity = simhost::capped(simhost::Vec3::of(now.Velocity), simhost::ballMaxSpeed);
    ball.spin = simhost::capped(simhost::Vec3::of(now.AngularVelocity), simhost::ballMaxSpin);
    states.reserve(ticks);
    for (std::size_t i = 0; i < ticks; ++i) {
        simhost::tickBall(ball, {}, false);
        states.push_back(BallState{ball.location.toVector(), ball.velocity.toVector(), ball.spin.toVector()});
    }
    return states;
}
