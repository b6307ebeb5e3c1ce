// The testing API as a plugin's author uses it (only pluginsdk/testing.h), on Padwatch, the
// fixtures and the examples: matches made three ways, plugins loaded as simhost loads them,
// frames stepped, acts between them, and what the world, the draws and the console show.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pluginsdk/testing.h"

namespace {

using pluginsdk::testing::Match;
using pluginsdk::testing::MatchBuilder;
using pluginsdk::testing::ScenarioRefused;

// Names follow the fixtures' naming: "stamp" gives FIXTURE_DIR + "/libfixture_stamp" +
// FIXTURE_SUFFIX.
std::string fixture(const std::string& name) {
    return std::string(FIXTURE_DIR) + "/libfixture_" + name + FIXTURE_SUFFIX;
}

// Tests project this point to the screen and look for the countdown text near where it lands.
constexpr Vector sidePad{3584.0F, 0.0F, 73.0F};
// pickedUp compares hook function names against this exactly.
const char* const pickupFunction = "Function TAGame.VehiclePickup_TA.OnPickUp";

// Padwatch on, a camera looking at the pad at (3584, 0, 73), and a car that reaches it at about 0.8 s.
MatchBuilder padwatchOverThePad() {
    MatchBuilder builder;
    // The camera sits 1200 back along x and looks straight at the pad. The orange car runs along x
    // = 3584 from y -1200 at 0 s to 0 at 1 s, so it crosses the pad within the first second.
    builder.duration(14)
        .cvar("enable", "1")
        .camera(Vector{2384, 0, 300}, sidePad)
        .carOnPath("orange",
                   {{0.0, Vector{3584, -1200, 17}}, {1.0, Vector{3584, 0, 17}}, {2.0, Vector{3584, 1200, 17}}}, 1);
    return builder;
}

// As advanceUntil's condition, this ends the stepping at the first frame after which a pickup hook
// is on record.
bool pickedUp(const Match& match) {
    for (const auto& hook : match.hooksSince()) {
        if (hook.function == pickupFunction) return true;
    }
    return false;
}

TEST(TestingApi, TheCountdownIsDrawnOverThePadFromThePickupAndCountsDown) {
    Match match = padwatchOverThePad().start();
    ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
    // Steps for at most 2 s; describe() is built only if the pickup never comes.
    ASSERT_TRUE(match.advanceUntil(pickedUp, 2.0)) << match.describe();
    // takenAt is the time of the first frame after the pickup. The 1 s and 10.1 s checks below
    // count from it.
    const double takenAt = match.time();
    const auto hooks = match.hooksSince();
    EXPECT_EQ(hooks.back().caller, "orange");

    // The text is looked for within 2.0 of the pad's projected screen position. It must read "10"
    // on the pickup frame.
    const auto ten = match.draws().textNear("10", match.project(sidePad), 2.0F);
    ASSERT_TRUE(ten) << match.describe();
    EXPECT_EQ(ten->plugin, "Padwatch");
    // A second later the pad is back in nine: "9"; and none before the pickup drew anything.
    ASSERT_TRUE(match.advanceTo(takenAt + 1.0));
    EXPECT_TRUE(match.draws().textNear("9", match.project(sidePad), 2.0F)) << match.describe();
    // 61 is the pickup frame plus the 60 frames of the second that followed it. pickupFrame is
    // therefore that frame's index, and only the frames before it are checked.
    const std::size_t pickupFrame = match.framesPlayed() - 61;
    for (std::size_t k = 0; k < pickupFrame; ++k) EXPECT_TRUE(match.drawsOf(k).empty()) << match.drawsOf(k).describe();
    // When it is back, nothing more is drawn.
    ASSERT_TRUE(match.advanceTo(takenAt + 10.1));
    // 10.1 rather than 10 leaves a margin past the pad's return. Index 2 in pads() is the pad the
    // car crossed.
    EXPECT_TRUE(match.draws().texts().empty()) << match.describe();
    EXPECT_TRUE(match.pads()[2].available);
}

TEST(TestingApi, AColourSetByTheCvarIsTheColourOfTheNextFrame) {
    Match match = padwatchOverThePad().start();
    ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
    ASSERT_TRUE(match.advanceUntil(pickedUp, 2.0));
    ASSERT_FALSE(match.draws().texts().empty());
    // Green at 255 stands for the default colour before the cvar changes it.
    EXPECT_EQ(match.draws().texts()[0].color.G, 255.0F);  // the default, yellow

    // An unknown name is refused with false; a known one reads back exactly as set.
    EXPECT_TRUE(match.setCvar("ui_color", "#3080FF80"));
    EXPECT_FALSE(match.setCvar("no_such_variable", "1"));
    EXPECT_EQ(match.cvar("ui_color"), "#3080FF80");
    // One frame is enough: the very next frame's single text already carries the new colour.
    ASSERT_TRUE(match.advanceFrames(1));
    const auto texts = match.draws().texts();
    ASSERT_EQ(texts.size(), 1U) << match.describe();
    // "#3080FF80" is read as RRGGBBAA: 0x30 red, 0x80 green, 0xFF blue, 0x80 alpha.
    EXPECT_EQ(texts[0].color.R, 0x30);
    EXPECT_EQ(texts[0].color.G, 0x80);
    EXPECT_EQ(texts[0].color.B, 0xFF);
    EXPECT_EQ(texts[0].color.A, 0x80);
    // A persisted variable's change is what the config would save.
    EXPECT_NE(match.savedConfig().find("\nui_color #3080FF80\n"), std::string::npos) << match.savedConfig();
}

TEST(TestingApi, AMatchFromAFileOrItsJsonPlaysAsARunPlaysIt) {
    // fromFile takes the frame rate, cars and cvars from the scenario itself, as a run would.
    Match fromFile = Match::fromFile(std::string(SCENARIO_DIR) + "/pickup_countdown.json");
    ASSERT_TRUE(fromFile.load(PLUGINSDK_TEST_PLUGIN));
    ASSERT_TRUE(fromFile.advanceTo(1.5));
    const auto drawn = fromFile.draws().texts("10");
    ASSERT_EQ(drawn.size(), 1U) << fromFile.describe();
    // The scenario's colour cvar, applied after the load.
    EXPECT_EQ(drawn[0].color.R, 0xFF);
    EXPECT_EQ(drawn[0].color.G, 0x30);
    // The frames are the run's: 30 a second, so 1.5 s is frame 45.
    EXPECT_EQ(fromFile.framesPlayed(), 46U);
    EXPECT_EQ(fromFile.draws().frame(), 45U);

    // Its expect events are checked as a run checks them.
    Match fromJson = Match::fromJson(R"({"duration": 1, "fps": 10, "events": [
        {"t": 0.4, "type": "expect", "score": [0, 0]},
        {"t": 0.5, "type": "goal", "team": 1},
        {"t": 0.7, "type": "expect", "score": [1, 0], "message": "blue's goal counts for blue"}]})");
    // At 10 fps frame k falls at k/10 s. At 0.4 s (frame 4) the first expect has been checked and
    // the one at 0.7 s is still waiting.
    ASSERT_TRUE(fromJson.advanceTo(0.4));
    EXPECT_TRUE(fromJson.expectFailures().empty());
    EXPECT_EQ(fromJson.expectsUnchecked(), 1U);
    // Duration 1 at 10 fps gives frames 0 to 10, 11 in all. The request for 20 more stops there
    // and returns false, and the 0.7 s expect has been checked on the way.
    EXPECT_FALSE(fromJson.advanceFrames(20)) << "a match ends with its duration";
    EXPECT_EQ(fromJson.expectsUnchecked(), 0U);
    EXPECT_EQ(fromJson.framesPlayed(), 11U);
    EXPECT_FALSE(fromJson.advanceTo(5.0));
    // Team 1 is orange (the fired goal below raises orange's score), so the score is [0, 1] and
    // the [1, 0] expect fails. The failure is recorded with its event index, time and frame, and
    // play goes on.
    EXPECT_EQ(fromJson.expectFailures(),
              (std::vector<std::string>{
                  "expect failed: (scenario JSON): events[2] at 0.7 s (frame 7): blue's goal counts for blue: "
                  "expected the score [1, 0], found [0, 1]"}));
}

TEST(TestingApi, WhatATestGetsWrongIsRefusedWithTheHostsLine) {
    // Each case pairs an act that must throw ScenarioRefused with a fragment of the host's
    // message.
    struct Case {
        const char* what;
        std::function<void()> act;
        const char* line;
    };
    const std::vector<Case> cases{
        {"a bad duration", [] { MatchBuilder().duration(-1).start(); },
         "(match builder): $.duration: expected a number from 0 to 1e+300, found number -1"},
        {"a car named twice", [] { MatchBuilder().car("a", Vector{}).car("a", Vector{}).start(); },
         "(match builder): $.cars[1].name: expected a name no other car has, found string \"a\""},
        {"JSON that is not", [] { Match::fromJson("{"); }, "(scenario JSON):1:2: expected valid JSON"},
        {"a fired event with a time",
         [] { Match::fromJson(R"({"duration": 1})").fire(R"({"t": 3, "type": "reset"})"); },
         "(fired event): $.t: expected no time: a fired event fires at once, found number 3"},
        {"an event for a car there is not",
         [] { Match::fromJson(R"({"duration": 1})").fire(R"({"type": "pickup", "car": "nobody"})"); },
         "(fired event): $.car: expected the name of a car in \"cars\", found string \"nobody\""},
        {"an expect event fired",
         [] { Match::fromJson(R"({"duration": 1})").fire(R"({"type": "expect", "score": [0, 0]})"); },
         "a test checks with its own assertions"},
    };
    for (const Case& c : cases) {
        try {
            c.act();
            // Reached only when the act did not throw. Another exception type escapes the loop and
            // fails the test.
            ADD_FAILURE() << c.what << " was not refused";
        } catch (const ScenarioRefused& refused) {
            // A substring match, so the refusal may carry more text around the expected line.
            EXPECT_NE(std::string(refused.what()).find(c.line), std::string::npos) << c.what << ": " << refused.what();
        }
    }
}

TEST(TestingApi, StepsLandOnTheFramesTheirTimesMean) {
    Match match = Match::fromJson(R"({"duration": 2, "fps": 10})");
    // At 10 fps 0.7 s is frame 7, which is the eighth frame counting frame 0.
    ASSERT_TRUE(match.advanceTo(0.7));
    EXPECT_EQ(match.framesPlayed(), 8U);
    // 0.7 + 0.1 adds up to just under 0.8 in floating point: it still means frame 8.
    ASSERT_TRUE(match.advanceTo(match.time() + 0.1));
    EXPECT_EQ(match.framesPlayed(), 9U);
    EXPECT_DOUBLE_EQ(match.time(), 0.8);
    int asked = 0;
    // With a 0.3 s limit, three frames of 0.1 s are played. The always-false condition is asked
    // after each, and the call returns false, leaving 9 + 3 = 12 frames played.
    EXPECT_FALSE(match.advanceUntil(
        [&asked](const Match&) {
            ++asked;
            return false;
        },
        0.3));
    EXPECT_EQ(asked, 3) << "a condition is asked after each frame within the limit";
    EXPECT_EQ(match.framesPlayed(), 12U);
}

TEST(TestingApi, TheScenariosCvarsApplyOnceEveryPluginLoadedBeforeTheFirstFrameIs) {
    Match match = padwatchOverThePad().start();
    // Both plugins load before any frame. After the first frame the builder's enable cvar must
    // hold and no error line may have been logged.
    ASSERT_TRUE(match.load(fixture("stamp")));
    ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
    ASSERT_TRUE(match.advanceFrames(1));
    EXPECT_EQ(match.cvar("enable"), "1");
    // gtest builds the streamed message only on failure, so front() is never taken on an empty
    // list.
    EXPECT_TRUE(match.errorsSince().empty()) << match.errorsSince().front();
}

TEST(TestingApi, PluginsLoadAsSimhostLoadsThemSeveralAtOnceAndReloadInPlace) {
    Match match = padwatchOverThePad().start();
    // A module built for API 94 is refused. load returns a false result that carries the error
    // text.
    const auto refused = match.load(fixture("wrong_api"));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.error.find("module refused: exports.apiVersion is 94, expected 95"), std::string::npos)
        << refused.error;
    // The refusal is the console's error line, word for word.
    const auto errors = match.errorsSince();
    ASSERT_EQ(errors.size(), 1U);
    // The console holds the same text with "error: " in front.
    EXPECT_EQ(errors[0], "error: " + refused.error);

    EXPECT_EQ(match.load(PLUGINSDK_TEST_PLUGIN).name, "Padwatch");
    EXPECT_EQ(match.load(fixture("stamp")).name, "Stamp");
    // plugins() lists names in load order.
    EXPECT_EQ(match.plugins(), (std::vector<std::string>{"Padwatch", "Stamp"}));
    ASSERT_TRUE(match.advanceUntil(pickedUp, 2.0));
    EXPECT_FALSE(match.draws().of("Stamp").empty());
    EXPECT_FALSE(match.draws().of("Padwatch").empty());

    EXPECT_EQ(match.reload("Padwatch").name, "Padwatch");
    EXPECT_EQ(match.plugins(), (std::vector<std::string>{"Padwatch", "Stamp"})) << "a reload keeps its place";
    // A second unload, and a reload of a plugin no longer loaded, both report false.
    EXPECT_TRUE(match.unload("Stamp"));
    EXPECT_FALSE(match.unload("Stamp"));
    EXPECT_FALSE(match.reload("Stamp"));
    ASSERT_TRUE(match.advanceFrames(1));
    // One frame after the unload, no draws are credited to Stamp.
    EXPECT_TRUE(match.draws().of("Stamp").empty());
}

TEST(TestingApi, APluginsExceptionIsARecordAndTheMatchGoesOn) {
    Match match = MatchBuilder().duration(1).car("blue", Vector{0, 0, 17}).start();
    ASSERT_TRUE(match.load(fixture("throwing_callbacks")));
    // errorsSince(mark) returns only the errors logged after this point.
    const auto mark = match.mark();
    ASSERT_TRUE(match.advanceFrames(3));
    const auto errors = match.errorsSince(mark);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("drawable"), std::string::npos) << errors[0];
    // All three frames still play despite the throwing callbacks.
    EXPECT_EQ(match.framesPlayed(), 3U);
}

TEST(TestingApiDeathTest, ACrashInAPluginEndsTheProcessWithTheHostsLine) {
    // The threadsafe style runs the test binary again to execute the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Match match = MatchBuilder().duration(2).start();
            if (match.load(fixture("crasher"))) match.advanceFrames(60);
        },
        "plugin Crasher crashed in its drawable at frame 30: SIGSEGV");
}

TEST(TestingApi, ActsBetweenFramesTakeEffectAtOnce) {
    Match match = MatchBuilder().duration(10).car("blue", Vector{0, -3000, 17}).start();
    ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
    ASSERT_TRUE(match.advanceFrames(1));
    const auto mark = match.mark();
    // fire acts at once, between frames. The goal for team 1 raises orange's score and leaves
    // exactly one hook since the mark, with blue as its caller.
    match.fire(R"({"type": "goal", "team": 1, "car": "blue"})");
    EXPECT_EQ(match.score().orange, 1);
    const auto hooks = match.hooksSince(mark);
    ASSERT_EQ(hooks.size(), 1U);
    EXPECT_EQ(hooks[0].function, "Function Match.GoalScored");
    EXPECT_EQ(hooks[0].caller, "blue");

    // Only location and velocity are written. The new height reads back before any frame is
    // played.
    EXPECT_TRUE(match.writeBall({.location = Vector{0, 0, 800}, .velocity = Vector{0, 0, 0}}));
    EXPECT_EQ(match.ball()->location.Z, 800.0F);
    EXPECT_TRUE(match.writeCar("blue", {.boost = 12.0F}));
    EXPECT_EQ(match.car("blue")->boost, 12.0F);
    // writeCar on an unknown name returns false.
    EXPECT_FALSE(match.writeCar("nobody", {.boost = 1.0F}));
    // The ball falls from there from the next frame on.
    ASSERT_TRUE(match.advanceFrames(30));
    // Thirty frames later the ball is below 800, so the simulation went on from the written state.
    EXPECT_LT(match.ball()->location.Z, 800.0F);

    // The command's output lands in the console after the mark, and its last line names Padwatch.
    match.console("plugin list");
    const auto lines = match.consoleSince(mark);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().text.find("Padwatch"), std::string::npos) << lines.back().text;
}

TEST(TestingApi, ACarDrivenByInputsDrivesAndJumps) {
    Match match = MatchBuilder().duration(5).controlledCar("driver", Vector{0, 0, 17}).noBall().start();
    // setInput on an unknown car returns false.
    EXPECT_FALSE(match.setInput("nobody", ControllerInput{}));
    ControllerInput forward;
    forward.Throttle = 1.0F;
    ASSERT_TRUE(match.setInput("driver", forward));
    ASSERT_TRUE(match.advanceTo(1.0));
    const auto after = match.car("driver");
    ASSERT_TRUE(after);
    // Facing +x (rotation 0), a second of full throttle from rest.
    EXPECT_GT(after->location.X, 400.0F);
    EXPECT_NEAR(after->location.Y, 0.0F, 1e-3F);
    EXPECT_TRUE(after->onGround);
    EXPECT_EQ(after->input.Throttle, 1.0F);

    // The jump keeps full throttle because it is copied from forward.
    ControllerInput jump = forward;
    jump.Jump = true;
    ASSERT_TRUE(match.setInput("driver", jump));
    ASSERT_TRUE(match.advanceFrames(12));
    EXPECT_FALSE(match.car("driver")->onGround);
    EXPECT_GT(match.car("driver")->location.Z, 40.0F);
    // A car on a path takes no inputs.
    Match paths = MatchBuilder().car("parked", Vector{}).start();
    EXPECT_FALSE(paths.setInput("parked", forward));
}

TEST(TestingApi, AKickoffPutsTheCarsOnTheirSpotsAndCountsDown) {
    Match match = MatchBuilder()
                      .duration(5)
                      .controlledCar("blue", Vector{0, -3000, 17})
                      .controlledCar("orange", Vector{0, 3000, 17}, 1)
                      .kickoffAtStart()
                      .start();
    // After one frame the kickoff countdown is already running.
    ASSERT_TRUE(match.advanceFrames(1));
    EXPECT_TRUE(match.inCountdown());
    // Blue's first spot, and orange's the same spot mirrored.
    const auto blue = match.car("blue");
    const auto orange = match.car("orange");
    // Orange's spot is blue's mirrored through the origin: X and Y are equal and opposite.
    EXPECT_FLOAT_EQ(blue->location.X, -orange->location.X);
    EXPECT_FLOAT_EQ(blue->location.Y, -orange->location.Y);
    EXPECT_LT(blue->location.Y, 0.0F);
    // The condition is asked after each frame, so time() is that of the first frame out of the
    // countdown, expected at 3.0 within 0.02.
    EXPECT_TRUE(match.advanceUntil([](const Match& m) { return !m.inCountdown(); }, 3.5));
    EXPECT_NEAR(match.time(), 3.0, 0.02);
    bool started = false;
    // Searches every hook on record for the round start that ends the kickoff.
    for (const auto& hook : match.hooksSince())
        started = started || hook.function == "Function GameEvent_Soccar_TA.Active.StartRound";
    EXPECT_TRUE(started);
}

TEST(TestingApi, DrawsDescribeThemselvesForAFailingTest) {
    Match match = padwatchOverThePad().start();
    ASSERT_TRUE(match.load(PLUGINSDK_TEST_PLUGIN));
    ASSERT_TRUE(match.advanceUntil(pickedUp, 2.0));
    const std::string described = match.describe();
    // The camera looks straight at the pad, so its text is centred on the screen at (960, 540).
    // Only substrings are checked, so the text around them may change.
    EXPECT_NE(described.find(" (t 0."), std::string::npos) << described;
    EXPECT_NE(described.find("1 draw\n  Padwatch text \"10\" centred at (960.0, 540.0), scale "), std::string::npos)
        << described;
    EXPECT_NE(described.find("car \"orange\" at ("), std::string::npos) << described;
    EXPECT_NE(described.find("score [0, 0]"), std::string::npos) << described;
}

}  // namespace
