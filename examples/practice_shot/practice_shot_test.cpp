// The practice-shot trainer's own tests, each saying what it checks: the shot scores within a
// time, the point it draws is where the ball is a second later, and it counts the goals.
#include <algorithm>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/testing.h"

namespace {

using pluginsdk::testing::Match;
using pluginsdk::testing::MatchBuilder;

// A match with no cars, the trainer loaded.
Match trainer() {
    Match match = MatchBuilder().duration(20).start();
    const auto loaded = match.load(PLUGINSDK_TEST_PLUGIN);
    EXPECT_TRUE(loaded) << loaded.error;
    return match;
}

bool logged(const Match& match, const std::string& line) {
    for (const auto& each : match.consoleSince()) {
        if (each.text == line) return true;
    }
    return false;
}

TEST(PracticeShot, TheShotScoresInTheOrangeGoalWithinASecond) {
    Match match = trainer();
    ASSERT_TRUE(match.advanceFrames(1));
    match.console("practice_shot");
    EXPECT_TRUE(logged(match, "practice_shot: at the orange goal"));
    EXPECT_TRUE(match.advanceUntil([](const Match& m) { return m.score().blue == 1; }, 1.0)) << match.describe();
    EXPECT_EQ(match.score().orange, 0);
    EXPECT_TRUE(logged(match, "practice_shot: goal 1"));
}

TEST(PracticeShot, TheDrawnPointIsWhereTheBallIsASecondLater) {
    Match match = trainer();
    // A lob in midfield, in front of the default camera: it lands within the second.
    ASSERT_TRUE(match.writeBall({.location = Vector{-300, 0, 300}, .velocity = Vector{600, 400, 500}}));
    ASSERT_TRUE(match.advanceFrames(1));
    const auto boxes = match.draws().all();
    const auto point = std::find_if(boxes.begin(), boxes.end(),
                                    [](const auto& draw) { return draw.kind == pluginsdk::testing::DrawKind::Fill; });
    ASSERT_NE(point, boxes.end()) << match.describe();
    const Vector2F predicted = point->centre();

    ASSERT_TRUE(match.advanceTo(match.time() + 1.0));
    const Vector2F actual = match.project(match.ball()->location);
    EXPECT_LT(std::hypot(predicted.X - actual.X, predicted.Y - actual.Y), 0.5F)
        << "predicted (" << predicted.X << ", " << predicted.Y << "), the ball at (" << actual.X << ", " << actual.Y
        << ")\n"
        << match.describe();
}

TEST(PracticeShot, EveryGoalIsCountedOnTheScreen) {
    Match match = trainer();
    ASSERT_TRUE(match.advanceFrames(1));
    for (int goal = 1; goal <= 2; ++goal) {
        match.console("practice_shot");
        ASSERT_TRUE(match.advanceUntil([goal](const Match& m) { return m.score().blue == goal; }, 1.0))
            << match.describe();
        // After the goal comes a kickoff: the ball back on the spot, held there through the countdown.
        ASSERT_TRUE(match.advanceUntil([](const Match& m) { return m.inCountdown(); }, 4.0));
        ASSERT_TRUE(match.advanceUntil([](const Match& m) { return !m.inCountdown(); }, 4.0));
    }
    EXPECT_EQ(match.draws().texts().at(0).text, "ball 0 uu/s  goals 2") << match.describe();
}

}  // namespace
