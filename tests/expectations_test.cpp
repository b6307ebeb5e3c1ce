// Expect events in a scenario: each key holds when the match is as it says and fails the run, with
// the event's message and what was found, when it is not.
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "output/exit_status.h"
#include "run/scenario_run.h"
#include "support/padwatch_host.h"

namespace {

using nlohmann::json;

// Padwatch looking at the pad at (3584, 0, 73), which the car reaches (and takes) at about 0.83 s:
// from then on "10" is drawn on the pad's projection, the screen's centre.
json baseScenario() {
    return json::parse(R"({
      "duration": 2, "fps": 30, "cvars": {"enable": "1"},
      "cars": [{"name": "orange", "boost": 20, "path": [
        {"t": 0, "location": [3584, -1200, 17]}, {"t": 1, "location": [3584, 0, 17]}]}],
      "camera": [{"t": 0, "location": [2384, 0, 300], "look_at": [3584, 0, 73]}],
      "events": [{"t": 0.2, "type": "console", "command": "plugin list"}]
    })");
}

struct RunResult {
    int status;
    std::string err;
};

class ExpectRun : public testing::Test {
protected:
    void SetUp() override { work = testsupport::freshTestFolder("expect_"); }
    void TearDown() override { std::filesystem::remove_all(work); }

    RunResult run(const json& scenario, simhost::RunOptions options = {}) const {
        const auto file = work / "case.json";
        std::ofstream(file) << scenario.dump();
        options.plugins = {testsupport::padwatchModule()};
        std::ostringstream out;
        std::ostringstream err;
        const int status = simhost::runScenario(file, options, out, err);
        return {status, err.str()};
    }
    // The base scenario with this expect event added.
    RunResult expect(const std::string& event) const {
        json scenario = baseScenario();
        json added = json::parse(event);
        added["type"] = "expect";
        added["message"] = "the author's words";
        scenario["events"].push_back(added);
        return run(scenario);
    }

    std::filesystem::path work;
};

struct ExpectCase {
    const char* key;
    const char* holds;  // an expect event that is true of the base scenario
    const char* fails;  // one that is not
    const char* found;  // what the failure line says was found instead
};

class EachKey : public ExpectRun, public testing::WithParamInterface<ExpectCase> {};

TEST_P(EachKey, HoldsWhenTrueAndFailsTheRunWithItsMessageWhenNot) {
    const ExpectCase& c = GetParam();
    const RunResult held = expect(c.holds);
    EXPECT_EQ(held.status, simhost::exitSuccess) << held.err;
    EXPECT_EQ(held.err.find("expect failed"), std::string::npos) << held.err;

    const RunResult failed = expect(c.fails);
    EXPECT_EQ(failed.status, simhost::exitExpectFailed) << failed.err;
    EXPECT_NE(failed.err.find("expect failed: "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find("events[1] at "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(": the author's words: expected "), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(c.found), std::string::npos) << failed.err;
}

INSTANTIATE_TEST_SUITE_P(
    Expect, EachKey,
    testing::Values(ExpectCase{"console", R"({"t": 0.5, "console": "^Padwatch"})",
                               R"({"t": 0.5, "console": "^Nobody"})", "lines, the last: "},
                    ExpectCase{"draw", R"({"t": 1.5, "draw": {"text": "10"}})", R"({"t": 1.5, "draw": {"text": "9"}})",
                               "found the frame's texts: \"10\" at (960.0, 540.0)"},
                    ExpectCase{"draw_near", R"({"t": 1.5, "draw": {"text": "10", "near": [961, 541], "within": 2}})",
                               R"({"t": 1.5, "draw": {"text": "10", "near": [962, 540], "within": 1.5}})",
                               "found the nearest at (960.0, 540.0), 2.00 px away"},
                    ExpectCase{"draw_not_yet",
                               R"({"t": 1.5, "draw": {"text": "10", "near": [960, 540], "within": 0.5}})",
                               R"({"t": 0.3, "draw": {"text": "10"}})", "found the frame's texts: none"},
                    ExpectCase{"ball", R"({"t": 1, "ball": {"location": [0, 0, 93], "within": 0.5}})",
                               R"({"t": 1, "ball": {"location": [0, 0, 100], "within": 1}})",
                               "found (0, 0, 92.75), 7.25 units away"},
                    ExpectCase{"car_location", R"({"t": 1.5, "car": "orange", "location": [3584, 0, 17]})",
                               R"({"t": 0.5, "car": "orange", "location": [3584, 0, 17], "within": 10})",
                               "found (3584, -600, 17), 600.00 units away"},
                    ExpectCase{"car_boost", R"({"t": 1.5, "car": "orange", "boost": 100})",
                               R"({"t": 0.5, "car": "orange", "boost": 100})", "with 100 boost, found 20"},
                    ExpectCase{"score", R"({"t": 1, "score": [0, 0]})", R"({"t": 1, "score": [0, 1]})", "found [0, 0]"},
                    ExpectCase{"hook", R"({"t": 1, "hook": "Function TAGame.VehiclePickup_TA.OnPickUp"})",
                               R"({"t": 0.5, "hook": "Function TAGame.VehiclePickup_TA.OnPickUp"})",
                               "found nothing fired"}),
    [](const testing::TestParamInfo<ExpectCase>& info) { return std::string(info.param.key); });

TEST_F(ExpectRun, ConsoleLinesAndHooksCountFromTheExpectBefore) {
    json scenario = baseScenario();
    // The pickup falls between the first and second expects: the third, after the second, has
    // seen none fired.
    scenario["events"].push_back(json::parse(R"({"t": 0.5, "type": "expect", "score": [0, 0]})"));
    scenario["events"].push_back(
        json::parse(R"({"t": 1, "type": "expect", "hook": "Function TAGame.VehiclePickup_TA.OnPickUp"})"));
    scenario["events"].push_back(
        json::parse(R"({"t": 1.5, "type": "expect", "hook": "Function TAGame.VehiclePickup_TA.OnPickUp"})"));
    const RunResult result = run(scenario);
    EXPECT_EQ(result.status, simhost::exitExpectFailed);
    EXPECT_NE(result.err.find("events[3] at 1.5 s (frame 45)"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("events[2]"), std::string::npos) << result.err;
}

TEST_F(ExpectRun, TheFirstExpectLooksBackToTheLoad) {
    // The scenario's cvars are applied once the plugins are loaded, before the first frame: the
    // line refusing one is among what the first expect sees.
    json scenario = baseScenario();
    scenario["cvars"]["no_such_variable"] = "1";
    scenario["events"] = json::array({json::parse(R"({"t": 0, "type": "expect", "console": "no_such_variable"})")});
    const RunResult result = run(scenario);
    EXPECT_EQ(result.status, simhost::exitSuccess) << result.err;
}

TEST_F(ExpectRun, EachFailedPartIsALineAndTheRunSaysHowManyFailed) {
    const RunResult result = expect(R"({"t": 1, "score": [1, 1], "draw": {"text": "nothing"}})");
    EXPECT_EQ(result.status, simhost::exitExpectFailed);
    std::size_t lines = 0;
    for (std::size_t at = result.err.find("expect failed"); at != std::string::npos;
         at = result.err.find("expect failed", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(lines, 2U) << result.err;
}

TEST_F(ExpectRun, ExpectFramesNarrowTheExpectedDrawsWrittenAndCompared) {
    simhost::RunOptions update;
    update.expect = work / "case.expected.jsonl";
    update.updateExpect = true;
    update.expectFrames = {30, 45};
    ASSERT_EQ(run(baseScenario(), update).status, simhost::exitSuccess);
    const std::vector<std::string> lines = testsupport::linesOf(testsupport::readText(*update.expect));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(json::parse(lines[0])["frame"], 30);
    EXPECT_EQ(json::parse(lines[1])["frame"], 45);

    // The same frames held: the run matches; every frame held: the file lacks the other frames' draws.
    simhost::RunOptions compare;
    compare.expect = update.expect;
    compare.expectFrames = {30, 45};
    EXPECT_EQ(run(baseScenario(), compare).status, simhost::exitSuccess);
    compare.expectFrames.clear();
    EXPECT_EQ(run(baseScenario(), compare).status, simhost::exitExpectationsUnmet);
    // The scenario's own key does what the option does; a file holding a frame outside them is refused.
    json narrowed = baseScenario();
    narrowed["expect_frames"] = {30, 45};
    EXPECT_EQ(run(narrowed, compare).status, simhost::exitSuccess);
    narrowed["expect_frames"] = {30};
    const RunResult outside = run(narrowed, compare);
    EXPECT_EQ(outside.status, simhost::exitBadInput);
    EXPECT_NE(outside.err.find("line 2: a draw of frame 45, which is not one of the frames held (30)"),
              std::string::npos)
        << outside.err;
    compare.expectFrames = {45, 30};
    const RunResult falling = run(baseScenario(), compare);
    EXPECT_EQ(falling.status, simhost::exitBadInput);
    EXPECT_NE(falling.err.find("--expect-frames: expected rising frame numbers"), std::string::npos) << falling.err;
}

}  // namespace
