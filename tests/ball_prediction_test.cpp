// The ball predictor plugins compile in, held to the host's own ball: the same flight to the bit,
// tick by tick, for a ball no car touches.
#include <bit>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "pluginsdk/ball_prediction.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"

namespace {

bool sameBits(Vector a, Vector b) {
    return std::bit_cast<std::uint32_t>(a.X) == std::bit_cast<std::uint32_t>(b.X) &&
           std::bit_cast<std::uint32_t>(a.Y) == std::bit_cast<std::uint32_t>(b.Y) &&
           std::bit_cast<std::uint32_t>(a.Z) == std::bit_cast<std::uint32_t>(b.Z);
}

TEST(BallPrediction, APredictionIsTheHostsBallToTheBitTickByTick) {
    // Thrown across the arena: off the floor, a side wall, a corner and a back wall, at a frame a tick.
    const simhost::Scenario scenario = simhost::parseScenario(R"({"duration": 8, "fps": 120,
        "ball": {"location": [-2000, -3000, 600], "velocity": [4500, 3000, 900], "angular_velocity": [1, 0, 2]}})",
                                                              "predicted.json");
    const BallState now{{-2000, -3000, 600}, {4500, 3000, 900}, {1, 0, 2}};
    const std::vector<BallState> predicted = predictBall(now, scenario.duration);
    ASSERT_EQ(predicted.size(), 960U);
    simhost::Host host;
    simhost::ScenarioPlayer player(host, scenario);
    simhost::RecordingCanvas canvas(scenario.screen);
    simhost::playFrame(player, 0, canvas);
    std::set<std::pair<bool, bool>> headings;
    std::size_t compared = 0;
    // Until the kickoff after its goal puts it back in the centre: the predictor knows no goals.
    for (std::size_t k = 1; k < scenario.frameCount(); ++k, ++compared) {
        simhost::playFrame(player, k, canvas);
        if (host.world().kickoffs() != 0) break;
        const simhost::Ball& ball = *host.world().ball();
        const BallState& guess = predicted[k - 1];
        ASSERT_TRUE(sameBits(ball.location(), guess.Location)) << "tick " << k;
        ASSERT_TRUE(sameBits(ball.velocity(), guess.Velocity)) << "tick " << k;
        ASSERT_TRUE(sameBits(ball.angularVelocity(), guess.AngularVelocity)) << "tick " << k;
        headings.insert({guess.Velocity.X > 0, guess.Velocity.Y > 0});
    }
    EXPECT_GE(headings.size(), 3U) << "the ball met no walls";
    EXPECT_GT(compared, 600U);
}

TEST(BallPrediction, ATickAStateForAtMostAMinuteAndNoneForNoTime) {
    const BallState resting{{0, 0, 92.75F}, {}, {}};
    EXPECT_EQ(predictBall(resting, 1.0).size(), 120U);
    EXPECT_EQ(predictBall(resting, 0.5 / 120.0).size(), 0U) << "half a tick";
    EXPECT_EQ(predictBall(resting, 1e9).size(), 7200U);
    EXPECT_TRUE(predictBall(resting, -1.0).empty());
    EXPECT_TRUE(predictBall(resting, std::nan("")).empty());
    const std::vector<BallState> fast = predictBall(BallState{{0, 0, 1000}, {1e5F, 0, 0}, {0, 0, 50}}, 1.0 / 120.0);
    ASSERT_EQ(fast.size(), 1U);
    EXPECT_LE(std::hypot(fast[0].Velocity.X, fast[0].Velocity.Y, fast[0].Velocity.Z), 6000.0F);
    EXPECT_LE(std::fabs(fast[0].AngularVelocity.Z), 6.0F + 1e-5F);
}

}  // namespace
