// simhost in a plugin author's CI job: strict runs that fail on error lines,
// hooks, the evidence a crashing plugin leaves, several plugins in one run, the
// console log's frame stamps. Runs held against expected draws are in
// expected_draws_test.cpp.
#include <csignal>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"
#include "support/simhost_test.h"

namespace {

using testsupport::quoted;
using testsupport::SimhostOutcome;

using testsupport::linesOf;

// Counts overlapping matches, because each search restarts one byte past the last hit: "aaa" holds
// "aa" twice. An empty part matches at every position, so it counts text.size() + 1.
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

class InCi : public testsupport::SimhostTest {
protected:
    InCi() : SimhostTest("simhost_ci_") {}
    // A scenario file of these keys, as one shell word.
    std::string scenarioWith(const std::string& keys) const { return quoted(file("scenario.json", "{" + keys + "}")); }
    // Ten frames, 1/18 s apart, with nothing but the plugins' own drawing.
    std::string shortScenario(const std::string& extra = "") const {
        // The extra keys go inside the braces after fps, so each caller's extra must start with a
        // comma. Frames fall at k/18 s for k = 0 to 9, the last exactly at 0.5 s, which is why the
        // every-frame case below expects 10 lines.
        return scenarioWith(R"("duration": 0.5, "fps": 18)" + extra);
    }
};

// Both fixtures report the plugin name Fixture. The first on the command line, odd_text, loads;
// the second is refused with status 1, and the message names the module that already holds the
// name.
TEST_F(InCi, TwoPluginsOfOneNameAreNotLoadedTogether) {
    const SimhostOutcome outcome = run("run " + shortScenario() + " --plugin " + fixture("odd_text") + " --plugin " +
                                       fixture("throwing_callbacks"));
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("module refused: a plugin named Fixture is already loaded, from " +
                               testsupport::fixtureModule("odd_text").string()),
              std::string::npos)
        << outcome.err;
}

// One row of the strict-run table; name also becomes the test's suffix through the naming lambda
// of the instantiation.
struct StrictCase {
    const char* name;
    const char* plugins;              // --plugin arguments: fixture names, "padwatch" for the real module
    const char* scenario;             // extra scenario keys
    // Exact text looked for on stderr; for a repeated line it is the first one logged, which the
    // summary quotes as well.
    const char* errorLine;            // shown once on stderr
    // Above 1, stderr is expected to hold the line twice, once as itself and once inside the
    // "logged N times" summary, while the console log holds it count times.
    std::size_t count;                // how often it was logged, when it repeats
    // When set, a prefix that every repeated line shares. It is counted in the console log in
    // place of errorLine, whose frame number only the first line carries.
    const char* everyLine = nullptr;  // what each of those lines holds, when they differ (in their frame)
};

class StrictRuns : public InCi, public testing::WithParamInterface<StrictCase> {
protected:
    // Turns the space-separated names into --plugin arguments in the same order, so "padwatch
    // careless" loads the real module before the careless fixture. Each path is quoted as one
    // shell word.
    std::string pluginArguments() const {
        std::string arguments;
        std::istringstream names(GetParam().plugins);
        for (std::string name; names >> name;) {
            arguments += " --plugin " + (name == "padwatch" ? quoted(testsupport::padwatchModule())
                                                            : quoted(testsupport::fixtureModule(name)));
        }
        return arguments;
    }
};

TEST_P(StrictRuns, ErrorLinesShowOnceAndFailOnlyAStrictRun) {
    const std::string arguments =
        "run " + shortScenario(GetParam().scenario) + pluginArguments() + " --console-log console.txt";
    // The same arguments without --strict: error lines are reported, but the status stays 0.
    const SimhostOutcome lenient = run(arguments);
    EXPECT_EQ(lenient.status, 0) << lenient.err;
    // The expected match count is 2 for a repeated line (the line and the summary quoting it) and
    // 1 otherwise.
    EXPECT_EQ(occurrences(lenient.err, GetParam().errorLine), GetParam().count > 1 ? 2U : 1U) << lenient.err;
    if (GetParam().count > 1) {
        EXPECT_NE(lenient.err.find(fmt::format("error line logged {} times: ", GetParam().count)), std::string::npos)
            << lenient.err;
        // For the throwing case, the console log holds the frames 0 to 9 lines, ten in all,
        // sharing the everyLine prefix.
        EXPECT_EQ(occurrences(testsupport::readText(work / "console.txt"),
                              GetParam().everyLine ? GetParam().everyLine : GetParam().errorLine),
                  GetParam().count)
            << "the console log keeps every line";
    }

    // The strict run adds a draw log only to show that outputs are still written. Status 3 is the
    // strict failure, reported in a line starting "--strict: the run logged".
    const SimhostOutcome strict = run(arguments + " --draw-log draws.jsonl --strict");
    EXPECT_EQ(strict.status, 3) << strict.err;
    EXPECT_NE(strict.err.find("--strict: the run logged"), std::string::npos) << strict.err;
    EXPECT_TRUE(std::filesystem::exists(work / "draws.jsonl")) << "a strict run still writes its outputs";
}

// The lambda names each instance after StrictCase::name. The cvar "sacle" and the "scale x"
// console event each give padwatch one error. Loading padwatch and then careless makes careless
// register scale again with other bounds.
INSTANTIATE_TEST_SUITE_P(
    Errors, StrictRuns,
    testing::Values(
        StrictCase{"unknown_variable", "padwatch", R"(, "cvars": {"sacle": "2"})",
                   "error: unknown command or variable 'sacle' in 'sacle 2'; did you mean 'scale'?", 1},
        StrictCase{"refused_value", "padwatch", R"(, "events": [{"t": 0.05, "type": "console", "command": "scale x"}])",
                   "error: scale: expected a number", 1},
        // Named with the frame it first threw at; the frame makes no line distinct.
        StrictCase{"drawable_throws_every_frame", "throwing_callbacks", "",
                   "error: plugin Fixture: drawable threw at frame 0 (t 0.000): drawable fault", 10,
                   "error: plugin Fixture: drawable threw at frame "},
        StrictCase{"variable_registered_again_otherwise", "padwatch careless", "",
                   "error: plugin Careless: registers scale again with default '3', min 0, max 5, but it has default "
                   "'5'",
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

// The careless fixture hooks the ball's Explode function. With an event that fires it, no warning
// is raised, and even --strict ends with status 0.
TEST_F(InCi, AHookOnAFunctionTheScenarioFiresIsNoError) {
    const SimhostOutcome outcome =
        run("run " +
            shortScenario(R"(, "events": [{"t": 0.1, "type": "hook", "name": "Function TAGame.Ball_TA.Explode"}])") +
            " --plugin " + fixture("careless") + " --strict");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// A plugin written for the game may hook functions this host never fires: said, pointed to `simhost
// hooks`, counted, and no error even for --strict.
TEST_F(InCi, AHookOnAFunctionTheHostNeverFiresIsAWarning) {
    const SimhostOutcome outcome =
        run("run " + shortScenario("") + " --plugin " + fixture("careless") + " --strict --console-log console.txt");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(testsupport::readText(work / "console.txt")
                  .find("warning: plugin Careless: hooks 'Function TAGame.Ball_TA.Explode', which this host never "
                        "fires (simhost hooks lists those it does)\n"),
              std::string::npos);
    // The run summary on stdout counts the warning apart from errors, which is why --strict still
    // exits 0.
    EXPECT_NE(outcome.out.find("0 errors, 1 warnings"), std::string::npos) << outcome.out;
}

// Without fps the scenario runs at the host's default rate. The crasher faults in its drawable at
// frame 30, so frames 0 to 29 are the ones that reach the draw log.
TEST_F(InCi, ACrashingPluginKeepsEveryFrameBeforeItAndIsNamed) {
    const SimhostOutcome outcome = run("run " + scenarioWith(R"("duration": 1)") + " --plugin " + fixture("crasher") +
                                       " --draw-log draws.jsonl --console-log console.txt");
#if defined(SIMHOST_TESTS_SANITIZED)
    EXPECT_NE(outcome.status, 0);
#else
    EXPECT_EQ(outcome.status, 128 + SIGSEGV) << "the host dies of the plugin's signal";
#endif
    EXPECT_NE(outcome.err.find("plugin Crasher crashed in its drawable at frame 30: SIGSEGV\n"), std::string::npos)
        << outcome.err;
    const std::vector<std::string> draws = linesOf(testsupport::readText(work / "draws.jsonl"));
    ASSERT_EQ(draws.size(), 30U) << "frames 0 to 29, flushed as each ended";
    // The last surviving line is frame 29, one before the crash frame, so no part of frame 30
    // reached the log.
    EXPECT_EQ(nlohmann::json::parse(draws.back())["frame"], 29);
    EXPECT_TRUE(std::filesystem::exists(work / "console.txt"));
}

TEST_F(InCi, SeveralPluginsDrawInLoadOrderEachNamedInTheDrawLog) {
    // Padwatch draws over pad 4 once the car takes it, in frame 9; Stamp draws every frame.
    const std::string keys =
        R"("duration": 0.5, "cvars": {"enable": "1"}, "cars": [{"name": "a", "path": [{"t": 0, "location": [3072, -4800, 17]},)"
        R"( {"t": 0.2, "location": [3072, -4096, 17]}]}],)"
        R"( "camera": [{"t": 0, "location": [3072, -5500, 600], "look_at": [3072, -4096, 73]}])";
    // The expected summaries imply 31 frames over 0.5 s, 1/60 s apart. Frame 9 is the 0.150 s in
    // the pad line, and frames 9 to 30 are Padwatch's 22 frames.
    const SimhostOutcome outcome = run("run " + scenarioWith(keys) + " --plugin " + fixture("stamp") + " --plugin " +
                                       quoted(testsupport::padwatchModule()) + " --draw-log draws.jsonl");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> order;
    for (const auto& line : linesOf(testsupport::readText(work / "draws.jsonl"))) {
        const auto draw = nlohmann::json::parse(line);
        // Frame 20 falls in the span where both plugins draw, so the order of its lines gives the
        // order the plugins drew in.
        if (draw["frame"] == 20) order.push_back(draw["plugin"]);
    }
    // Stamp comes first because it is first on the command line.
    EXPECT_EQ(order, (std::vector<std::string>{"Stamp", "Padwatch"}));
    EXPECT_NE(outcome.out.find("module " + testsupport::fixtureModule("stamp").string() + ": Stamp"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Stamp: 31 draws in 31 frames; texts \"stamp\"\n  drew in frames 0 to 30\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("Padwatch: 22 draws in 22 frames; texts \"10\"\n  drew in frames 9 to 30\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("pad 4 (3072, -4096, 73)      drawn over from 0.150 s to 0.500 s in 22 frames"),
              std::string::npos)
        << outcome.out;

    // The same pair from the scenario's list, in the other order.
    const std::string listed =
        quoted(file("listed.json", R"({"duration": 0.5, "cvars": {"enable": "1"}, "plugin": [)" +
                                       nlohmann::json(testsupport::padwatchModule().string()).dump() + ", " +
                                       nlohmann::json(testsupport::fixtureModule("stamp").string()).dump() + "]}"));
    // The scenario's plugin list names Padwatch first, and json dump writes each path as a quoted,
    // escaped JSON string. The module lines on stdout must then show Padwatch before Stamp.
    const SimhostOutcome fromFile = run("run " + listed + " --draw-log listed.jsonl");
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_LT(fromFile.out.find(": Padwatch"), fromFile.out.find(": Stamp")) << fromFile.out;
}

TEST_F(InCi, TheVersionAndEveryHelpNameWhatTheyShould) {
    const SimhostOutcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    // An rfind at position 0 checks that the output starts with "simhost ".
    EXPECT_EQ(version.out.rfind("simhost ", 0), 0U) << version.out;
    EXPECT_NE(version.out.find("plugin API version 95\n"), std::string::npos) << version.out;
    EXPECT_NE(version.out.find("built with "), std::string::npos) << version.out;
    // Each command's help lists exit statuses beginning with 0; the help for run must also list
    // status 3.
    for (const char* command : {"run", "check", "play", "info"}) {
        const SimhostOutcome help = run(std::string(command) + " --help");
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find("Exit status:\n  0  success\n"), std::string::npos) << command;
    }
    EXPECT_NE(run("run --help").out.find("\n  3  the run finished but its draws differ from --expect"),
              std::string::npos);
}

// check takes its module either as a positional MODULE or through --plugin. Giving both, or
// neither, is an argument error with status 2.
TEST_F(InCi, CheckTakesItsModuleEitherWayButOnlyOnce) {
    const std::string stamp = fixture("stamp");
    EXPECT_EQ(run("check --only record-fields --plugin " + stamp).status, 0);
    EXPECT_EQ(run("check --only record-fields " + stamp).status, 0);
    const SimhostOutcome both = run("check " + stamp + " --plugin " + stamp);
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "check: expected one module, as MODULE or --plugin, found both\n");
    EXPECT_EQ(run("check").status, 2);
}

}  // namespace

namespace {

// The console event at t 0.1 runs in frame 2, the first at or after it at 18 fps (frame 1 is at
// 0.056 s, frame 2 at 0.111 s). Asking for scale with no value logs the echoed command and the
// current value 5.
TEST_F(InCi, ConsoleLogFramesStampEachLineAndEchoScenarioCommands) {
    const std::string keys = R"(, "events": [{"t": 0.1, "type": "console", "command": "scale"}])";
    const std::string padwatch = " --plugin " + quoted(testsupport::padwatchModule());
    const SimhostOutcome stamped =
        run("run " + shortScenario(keys) + padwatch + " --console-log console.txt --console-log-frames");
    ASSERT_EQ(stamped.status, 0) << stamped.err;
    const std::vector<std::string> logged = linesOf(testsupport::readText(work / "console.txt"));
    EXPECT_NE(std::find(logged.begin(), logged.end(), "frame 2: > scale"), logged.end())
        << testing::PrintToString(logged);
    EXPECT_NE(std::find(logged.begin(), logged.end(), "frame 2: scale = 5"), logged.end());
    // With --console-log-frames every line carries the frame prefix, not just the lines the
    // scenario's command caused.
    for (const std::string& line : logged) EXPECT_EQ(line.rfind("frame ", 0), 0U) << line;

    // Without the flag the value line is logged bare, and the "> scale" echo is absent.
    ASSERT_EQ(run("run " + shortScenario(keys) + padwatch + " --console-log plain.txt").status, 0);
    const std::vector<std::string> plain = linesOf(testsupport::readText(work / "plain.txt"));
    EXPECT_NE(std::find(plain.begin(), plain.end(), "scale = 5"), plain.end()) << "as logged, without the flag";
    EXPECT_EQ(std::find(plain.begin(), plain.end(), "> scale"), plain.end());
    // --console-log-frames given alone is an argument error, status 2.
    EXPECT_EQ(run("run " + shortScenario() + " --console-log-frames").status, 2) << "it needs --console-log";
}

}  // namespace

namespace {

// A crash is one line; with --backtrace, the stack follows it, each frame's function named by the
// supervising parent, or as module and offset in one process.
TEST_F(InCi, ABacktraceFollowsTheCrashLineOnlyWhenAskedFor) {
    // A duration of 1 with the crasher reaches the crash at frame 30, as in the crash test above.
    const std::string crash = "run " + scenarioWith(R"("duration": 1)") + " --plugin " + fixture("crasher");
    // Frames of ours start a line with two spaces (a sanitizer's own report, with four, may come between).
    const SimhostOutcome plain = run(crash);
    // A search for a newline, two spaces and #0 finds only the host's own frame lines.
    EXPECT_EQ(plain.err.find("\n  #0 "), std::string::npos) << plain.err;
    const SimhostOutcome traced = run(crash + " --backtrace");
    const auto line = traced.err.find("plugin Crasher crashed in its drawable at frame 30: SIGSEGV\n");
    ASSERT_NE(line, std::string::npos) << traced.err;
    // The backtrace search starts at the crash line, so the frames must follow it.
    EXPECT_NE(traced.err.find("\n  #0 ", line), std::string::npos) << traced.err;
#if !defined(SIMHOST_TESTS_SANITIZED)
    // Without a sanitizer, frames show the fixture module with a hex offset and the demangled name
    // of the drawable lambda registered in onLoad.
    EXPECT_NE(traced.err.find("libfixture_crasher.so+0x"), std::string::npos) << traced.err;
    EXPECT_NE(traced.err.find("FixturePlugin::onLoad()::{lambda(CanvasWrapper)#1}"), std::string::npos) << traced.err;
    // With --no-supervise the run is one process, and the frames must still name the module and
    // offset.
    const SimhostOutcome alone = run(crash + " --backtrace --no-supervise");
    EXPECT_NE(alone.err.find("libfixture_crasher.so+0x"), std::string::npos) << alone.err;
#endif
}

}  // namespace
