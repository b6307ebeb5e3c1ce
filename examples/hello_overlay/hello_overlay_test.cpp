// The hello overlay's C++ tests (pluginsdk/testing.h): a live match with two cars, the plugin
// loaded, frames stepped, and what it draws read back.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "pluginsdk/testing.h"

namespace {

using pluginsdk::testing::Match;
using pluginsdk::testing::MatchBuilder;

// Two-second match with a blue car at x −1000 and a team-1 car at x 1000, with hello_text preset
// to "hi". A failed load is reported, but the match is still returned.
Match twoCars() {
    Match match = MatchBuilder()
                      .duration(2)
                      .car("blue", Vector{-1000, 0, 17})
                      .car("orange", Vector{1000, 0, 17}, 1)
                      .cvar("hello_text", "hi")
                      .start();
    const auto loaded = match.load(PLUGINSDK_TEST_PLUGIN);
    EXPECT_TRUE(loaded) << loaded.error;
    return match;
}

TEST(HelloOverlay, WritesItsTextOverEachCar) {
    Match match = twoCars();
    ASSERT_TRUE(match.advanceFrames(1));
    ASSERT_EQ(match.cars().size(), 2U);
    // Each car needs its own "hi (0 resets)" draw within half a pixel of its projected location on
    // both axes.
    for (const auto& car : match.cars()) {
        // The text starts at the car's projection.
        const Vector2F at = match.project(car.location);
        bool found = false;
        for (const auto& draw : match.draws().texts("hi (0 resets)")) {
            found = found || (std::abs(draw.position.X - at.X) < 0.5F && std::abs(draw.position.Y - at.Y) < 0.5F);
        }
        EXPECT_TRUE(found) << car.name << "\n" << match.describe();
    }
}

TEST(HelloOverlay, CountsTheResetsItHears) {
    Match match = twoCars();
    // One reset before the first frame raises the count to 1 for both cars' text.
    match.fire(R"({"type": "reset"})");
    ASSERT_TRUE(match.advanceFrames(1));
    EXPECT_EQ(match.draws().texts("hi (1 resets)").size(), 2U) << match.describe();
}

TEST(HelloOverlay, DrawsNothingWhenSwitchedOff) {
    Match match = twoCars();
    // At 0, draw returns before any canvas call, so the frame records no draws at all.
    match.setCvar("hello_shown", "0");
    ASSERT_TRUE(match.advanceFrames(1));
    EXPECT_TRUE(match.draws().empty()) << match.describe();
}

}  // namespace
