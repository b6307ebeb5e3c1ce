// What the overlay draws each frame, through the loaded module and the host canvas.
#include <cmath>
#include <cstdio>

#include <ostream>

#include <gtest/gtest.h>

#include "canvas/recording_canvas.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "support/padwatch_host.h"

namespace {

// The point the fixture picks up in SetUp; the ASSERT there shows the host files a pickup here
// under slot 2 of pickupTimes, which every test in this file reads.
const Vector pad2{3584, 0, 73};

// A host with pad 2's timer started at game second 100, looked at from `distance` units along +x.
class Overlay : public testing::Test {
protected:
    // Each test gets its own host, so timers, cvars, camera and console start fresh per test.
    testsupport::PadwatchHost padwatch;

    void SetUp() override {
        // The module is enabled and the clock set before the pickup, so the pickup is stamped with
        // second 100, the origin every elapsed time below is added to.
        padwatch.command("enable 1");
        padwatch.setTime(100.0);
        padwatch.pickupAt(pad2);
        // pickupTimes holds floats, hence the 100.0F; a failed ASSERT here ends SetUp, so no test
        // runs on a timer that never started.
        ASSERT_EQ(padwatch.padwatch().pickupTimes.at(2), 100.0F);
        // 600 units is the default range, giving a distance factor of (6000 - 600) / 6000 = 0.9 at
        // scale 1, as the SizeByDistance cases show.
        lookFrom(600.0F);
    }
    void lookFrom(float distance, float fov = 90.0F) {
        // The camera sits `distance` units short of the pad on x, at the pad's y and z, and looks
        // along +x, so the pad is dead ahead; a distance of 0 puts the camera on the pad itself.
        padwatch.lookAlongX(Vector{pad2.X - distance, pad2.Y, pad2.Z}, fov);
    }
    const std::vector<simhost::DrawCall>& frameAt(double seconds) {
        // The clock is set first, so the frame that follows sees that game second.
        padwatch.setTime(seconds);
        return padwatch.frame();
    }
};

// One countdown case: seconds since the pickup, the text the single draw call should hold, and
// whether slot 2 should have been reset to 0 by that frame.
struct CountdownCase {
    double elapsed;
    const char* text;  // empty: nothing drawn
    bool slotCleared;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CountdownCase& c, std::ostream* os) { *os << c.elapsed << " s"; }

class Countdown : public Overlay, public testing::WithParamInterface<CountdownCase> {};

TEST_P(Countdown, ShowsTheWholeSecondsLeft) {
    // The label is the seconds left rounded up: at 5.25 s, 10 - 5.25 = 4.75 shows "5"; at 1.0 s
    // exactly 9 are left and "9" shows; at 9.875 s, 0.125 left still shows "1".
    const auto& calls = frameAt(100.0 + GetParam().elapsed);
    // An empty expected text means no draw call at all, not an empty string drawn.
    if (GetParam().text[0] == '\0') {
        EXPECT_TRUE(calls.empty());
    } else {
        ASSERT_EQ(calls.size(), 1U);
        EXPECT_EQ(calls[0].text, GetParam().text);
    }
    // Comparing the two booleans checks both ways: a running timer must still hold 100 and an
    // expired one must hold exactly 0.
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2) == 0.0F, GetParam().slotCleared);
}

// The cases straddle each whole-second edge and the 10 s end, where the slot is zeroed and nothing
// is drawn, including long after the end.
INSTANTIATE_TEST_SUITE_P(Overlay, Countdown,
                         testing::Values(CountdownCase{0.0, "10", false}, CountdownCase{0.5, "10", false},
                                         CountdownCase{1.0, "9", false}, CountdownCase{5.25, "5", false},
                                         CountdownCase{9.5, "1", false}, CountdownCase{9.875, "1", false},
                                         CountdownCase{10.0, "", true}, CountdownCase{30.0, "", true}));

// One size case: a test name, the camera distance, the scale as command text, and the expected
// draw scale on both axes.
struct SizeCase {
    const char* what;
    float distance;
    const char* scale;
    float size;  // 0: not drawn and not tested for view
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.what; }

class SizeByDistance : public Overlay, public testing::WithParamInterface<SizeCase> {};

TEST_P(SizeByDistance, ShrinksWithDistanceTimesScale) {
    // The scale is set by console command, as a user would, before the camera moves.
    padwatch.command(std::string("scale ") + GetParam().scale);
    lookFrom(GetParam().distance);
    // Counts console lines so the test can tell whether the frame ran the view test, which writes
    // one line per pad it tests.
    const std::size_t before = padwatch.consoleSize();
    const auto& calls = frameAt(100.5);
    if (GetParam().size == 0.0F) {
        EXPECT_TRUE(calls.empty());
        // Pads at 6000 units or more are dropped before the view test, so the frame adds no
        // console line.
        EXPECT_EQ(padwatch.consoleSize(), before) << "a pad out of range is not view-tested";
        return;
    }
    ASSERT_EQ(calls.size(), 1U);
    // Size is scale times (6000 - distance) / 6000: at 600 units and scale 10, 10 * 5400 / 6000 =
    // 9.0.
    EXPECT_EQ(calls[0].scaleX, GetParam().size);
    EXPECT_EQ(calls[0].scaleY, GetParam().size);
    // A drawn pad passed the view test, which left exactly one console line.
    EXPECT_EQ(padwatch.consoleSize(), before + 1);
}

// PrintToStringParamName names each case by the PrintTo above, so the `what` strings must stay
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Overlay, SizeByDistance,
                         testing::Values(SizeCase{"near_scale_1", 600, "1", 0.9F},
                                         SizeCase{"near_scale_10", 600, "10", 9.0F},
                                         SizeCase{"one_unit_inside", 5999, "1", (6000.0F - 5999.0F) / 6000.0F},
                                         SizeCase{"exactly_6000", 6000, "10", 0.0F},
                                         SizeCase{"beyond", 7000, "10", 0.0F}),
                         testing::PrintToStringParamName());

TEST_F(Overlay, CentresTheTextOnThePadInTheColourReadOnEachDraw) {
    // The colour is set in hex RGBA, so FF gives red 255 and 80 gives alpha 128.
    padwatch.command("ui_color #FF000080");
    const auto& calls = frameAt(100.5);
    ASSERT_EQ(calls.size(), 1U);
    // The draw size is the 0.9 distance factor times 5, i.e. 4.5.
    const float size = 0.9F * 5.0F;
    // The pad is dead ahead, so it projects to the screen centre.
    EXPECT_FLOAT_EQ(calls[0].position.X, 960.0F - 0.5F * (8.0F * 2.0F * size));
    // "10" is two glyphs of 8 by 14 at size 4.5, so the text is 72 by 63 and its top left lands at
    // (924, 508.5), centred on (960, 540).
    EXPECT_FLOAT_EQ(calls[0].position.Y, 540.0F - 0.5F * (14.0F * size));
    EXPECT_EQ(calls[0].color.R, 255.0F);
    EXPECT_EQ(calls[0].color.A, 128.0F);

    // Setting the cvar directly, with a red of 127.5 that no hex string can give, shows the next
    // frame reads the colour anew and does not round it.
    padwatch.host.cvars().find("ui_color")->set(LinearColor{127.5F, 0, 255, 255});
    const auto& next = frameAt(100.6);
    ASSERT_EQ(next.size(), 1U);
    EXPECT_EQ(next[0].color.R, 127.5F);
    EXPECT_EQ(next[0].color.B, 255.0F);
}

TEST_F(Overlay, RunningTimersAreDrawnAfterTheyAreDisabled) {
    // Disabling after the pickup still leaves slot 2 running, so at 3.5 s its label is drawn.
    padwatch.command("enable 0");
    EXPECT_EQ(frameAt(103.5).size(), 1U);
}

TEST_F(Overlay, APadBehindTheCameraIsNotDrawnButStillRunsOut) {
    // A yaw of 32768 turns the camera around to face -x, leaving the pad behind it.
    padwatch.host.world().camera().pose.rotation = Rotator{0, 32768, 0};
    EXPECT_TRUE(frameAt(105.0).empty());
    // Not drawing does not stop the timer: at 5 s the slot still holds 100, and at 10 s it is
    // cleared as usual.
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2), 100.0F);
    EXPECT_TRUE(frameAt(110.0).empty());
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2), 0.0F);
}

TEST_F(Overlay, WithoutAGameStateNothingIsDrawnOrClearedUntilItReturns) {
    // With the game state gone, the frame neither draws, clears nor view-tests: even at 20 s the
    // slot keeps 100 and the console gains no line.
    padwatch.host.world().setGameStatePresent(false);
    const std::size_t before = padwatch.consoleSize();
    EXPECT_TRUE(frameAt(104.5).empty());
    EXPECT_TRUE(frameAt(120.0).empty());
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2), 100.0F);
    EXPECT_EQ(padwatch.consoleSize(), before);

    padwatch.host.world().setGameStatePresent(true);
    // Once the game state returns, the untouched timer counts from 100 again: 4.5 s in leaves 5.5,
    // shown as "6".
    const auto& calls = frameAt(104.5);
    ASSERT_EQ(calls.size(), 1U);
    EXPECT_EQ(calls[0].text, "6");
}

TEST_F(Overlay, ThePadAtTheCameraIsSizedByScaleButFailsTheViewTest) {
    // At distance 0 the distance factor is 1, so only the scale sets the size, but the direction
    // to the pad has zero length.
    lookFrom(0.0F);
    const std::size_t before = padwatch.consoleSize();
    EXPECT_TRUE(frameAt(100.5).empty());
    const auto lines = padwatch.consoleSince(before);
    ASSERT_EQ(lines.size(), 1U);
    // The C library's "%f" text for the angle of 0/0: "-nan" with glibc, "nan" with MinGW's.
    volatile float zero = 0.0F;
    char expected[32];
    // The volatile read keeps the 0/0 from being folded at compile time, so the NaN is made at run
    // time and printed with the same "%f" the console line is compared to.
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(std::acos(zero / zero)));
    EXPECT_EQ(lines[0], expected);
    // Whatever the C library spells, the line must hold a NaN.
    EXPECT_NE(lines[0].find("nan"), std::string::npos);
}

// One cone case: the camera's field of view in degrees and the whole radians the module should
// store.
struct ConeCase {
    const char* what;
    float fov;
    int expectedCone;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ConeCase& c, std::ostream* os) { *os << c.what; }

class ViewConeWidth : public Overlay, public testing::WithParamInterface<ConeCase> {};

TEST_P(ViewConeWidth, IsTheFieldOfViewInWholeRadiansSetEveryFrame) {
    // Seeds an impossible width so the test sees the frame wrote the field rather than left it.
    padwatch.padwatch().viewConeRadians = -7;
    padwatch.command("enable 0");
    padwatch.host.fireEvent(simhost::resetFunction);  // no timers: the width is still written
    lookFrom(600.0F, GetParam().fov);
    frameAt(100.5);
    // The width is the field of view in radians with the fraction dropped: 57° is 0.995 so 0, 90°
    // is 1.571 so 1, 120° is 2.094 so 2, 175° is 3.054 so 3.
    EXPECT_EQ(padwatch.padwatch().viewConeRadians, GetParam().expectedCone);
}

INSTANTIATE_TEST_SUITE_P(Overlay, ViewConeWidth,
                         testing::Values(ConeCase{"narrow", 57.0F, 0}, ConeCase{"usual", 90.0F, 1},
                                         ConeCase{"wide", 120.0F, 2}, ConeCase{"widest", 175.0F, 3}),
                         testing::PrintToStringParamName());

// Ten minutes at 240 frames a second with a pad in view all the while: over 720,000 angle lines,
// of which the console keeps only its latest.
TEST(LongMatch, TheConsoleStaysBoundedUnderALineAPadAFrame) {
    std::string path;
    const char* pads[] = {"[3072, 4096, 17]",   "[3584, 0, 17]",  "[3072, -4096, 17]",
                          "[-3072, -4096, 17]", "[-3584, 0, 17]", "[-3072, 4096, 17]"};
    // 110 laps of the 6 pads give 660 waypoints 0.9 s apart, the last at 593.1 s, inside the 600 s
    // run.
    for (int lap = 0, step = 0; lap < 110; ++lap) {
        for (const char* pad : pads) {
            path += (path.empty() ? "" : ",") + std::string("{\"t\": ") + std::to_string(0.9 * step++) +
                    ", \"location\": " + pad + "}";
        }
    }
    // 600 s at 240 fps is 144,000 frames; the camera is high overhead, pitched by -16384 and at a
    // 170° field of view, to keep the lapper's pads in view.
    const std::string text = R"({"duration": 600, "fps": 240, "clock_start": 1, "cvars": {"enable": "1"},
        "cars": [{"name": "lapper", "path": [)" +
                             path + R"(]}],
        "camera": [{"t": 0, "location": [0, 0, 2200], "rotation": [-16384, 0, 0], "fov": 170}]})";
    const simhost::Scenario scenario = simhost::parseScenario(text, "long.json");
    testsupport::PadwatchHost padwatch;
    simhost::ScenarioPlayer player(padwatch.host, scenario);
    player.applyCvars();
    simhost::RecordingCanvas canvas(scenario.screen);
    // Every frame is played through the scenario player onto a canvas sized from the scenario, as
    // a real run would be.
    for (std::size_t k = 0; k < player.frameCount(); ++k) simhost::playFrame(player, k, canvas);
    const simhost::Console& console = padwatch.host.console();
    // 5 lines a frame over 144,000 frames is 720,000; the total count must pass that even though
    // few lines are kept.
    EXPECT_GT(console.lineCount(), 5U * 144000U);
    // The kept lines have filled the console's capacity and gone no further.
    EXPECT_EQ(console.recentLines().size(), console.capacity());
}

}  // namespace
