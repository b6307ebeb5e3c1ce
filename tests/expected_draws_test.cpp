// Runs held to the draws expected of them (`run --expect`, `--update-expect`): edits of one line
// found and said, draws missing or extra counted frame by frame, each plugin matched on its own,
// bad expected files refused with their line, and the expected file replaced only when the run
// succeeded, only if it is a regular file, through a link, with no temporary left behind.
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"
#include "support/simhost_test.h"

namespace {

using Outcome = testsupport::SimhostOutcome;
using testsupport::linesOf;
using testsupport::quoted;
using testsupport::SimhostOutcome;

// Each test runs simhost as a child process in a fresh work folder, using the SimhostTest base
// with this folder prefix.
class ExpectedRuns : public testsupport::SimhostTest {
protected:
    ExpectedRuns() : SimhostTest("simhost_expected_") {}
    // expected.jsonl written from a short run of the Stamp fixture.
    bool writeStampExpected() const {
        // The run must end with status 0 for the file to count as written. Tests then read it back
        // or edit it.
        return run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect " +
                   quoted(work / "expected.jsonl") + " --update-expect")
                   .status == 0;
    }
    // A scenario file of these keys, as one shell word.
    std::string scenarioWith(const std::string& keys) const { return quoted(file("scenario.json", "{" + keys + "}")); }
    // Ten frames, 1/18 s apart, with nothing but the plugins' own drawing.
    std::string shortScenario(const std::string& extra = "") const {
        // At 18 fps over 0.5 s the run has frames 0 to 9, ten in all. Frame 3 falls at 3/18 =
        // 0.1667 s.
        return scenarioWith(R"("duration": 0.5, "fps": 18)" + extra);
    }
};

struct ExpectEdit {
    const char* name;
    const char* from;  // replaced in line 4 of the expected draws
    const char* to;
    int status;
    // A status of 0 means the run matched, and 3 means draws differed.
    std::size_t differing = 0;  // draws that differ: a draw expected from another plugin is one missing, one extra
};

class ExpectedDraws : public ExpectedRuns, public testing::WithParamInterface<ExpectEdit> {};

TEST_P(ExpectedDraws, ARunMatchesTheDrawsWrittenBeforeOrSaysWhereNot) {
    const std::string expect = quoted(work / "expected.jsonl");
    const SimhostOutcome written =
        run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect " + expect + " --update-expect");
    ASSERT_EQ(written.status, 0) << written.err;
    std::vector<std::string> expected = linesOf(testsupport::readText(work / "expected.jsonl"));
    // With one Stamp draw in each of the ten frames, the file holds one row per frame.
    ASSERT_EQ(expected.size(), 10U);
    // Checking first that the text is there keeps the replace below from being given npos.
    ASSERT_NE(expected[3].find(GetParam().from), std::string::npos) << expected[3];
    // The unedited row is what the next run draws again, so the report shows it as "this run".
    const std::string changed = expected[3];
    expected[3].replace(expected[3].find(GetParam().from), std::string(GetParam().from).size(), GetParam().to);
    // The edited rows replace the file in full, and closing it flushes them before the run reads
    // it.
    std::ofstream out(work / "expected.jsonl", std::ios::trunc);
    for (const auto& line : expected) out << line << "\n";
    out.close();

    const SimhostOutcome compared =
        run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect " + expect);
    EXPECT_EQ(compared.status, GetParam().status) << compared.err;
    if (GetParam().status == 0) {
        EXPECT_NE(compared.out.find("draws match"), std::string::npos) << compared.out;
        EXPECT_EQ(compared.err, "");
    } else {
        // The edited row is frame 3's only draw, and the report names it as draw 1 of that frame.
        EXPECT_NE(compared.err.find("first at frame 3 (t = 0.167 s), draw 1 of the frame"), std::string::npos)
            << compared.err;
        // With two differences, the row now said to come from Padwatch has no Padwatch draw to
        // match it, so this run shows "(none)". The Stamp draw is then counted again as extra.
        const std::string drawn = GetParam().differing == 1 ? changed : "(none)";
        EXPECT_NE(compared.err.find("  expected: " + expected[3] + "\n  this run: " + drawn + "\n"), std::string::npos)
            << compared.err;
        EXPECT_NE(compared.err.find(fmt::format("{} in all (10 expected, 10 drawn)",
                                                GetParam().differing == 1 ? "1 draw differs" : "2 draws differ")),
                  std::string::npos)
            << compared.err;
    }
}

// Text, colour, scale and time are held exactly, so a t of 0.1667 fails against
// 0.16666666666666666. An x shifted by 0.05 still matches but 0.06 does not. A row with no plugin
// key matches a draw from any plugin.
INSTANTIATE_TEST_SUITE_P(OneLineEdited, ExpectedDraws,
                         testing::Values(ExpectEdit{"unchanged", "\"stamp\"", "\"stamp\"", 0},
                                         ExpectEdit{"text", "\"stamp\"", "\"stomp\"", 3, 1},
                                         ExpectEdit{"colour", "[10,20,30,255]", "[10,20,31,255]", 3, 1},
                                         ExpectEdit{"scale", "[2,2]", "[2,2.0001]", 3, 1},
                                         ExpectEdit{"time", "\"t\":0.16666666666666666", "\"t\":0.1667", 3, 1},
                                         ExpectEdit{"plugin", "\"Stamp\"", "\"Padwatch\"", 3, 2},
                                         ExpectEdit{"x_at_the_tolerance", "\"x\":100", "\"x\":100.05", 0},
                                         ExpectEdit{"x_beyond_tolerance", "\"x\":100", "\"x\":100.06", 3, 1},
                                         ExpectEdit{"plugin_key_absent_matches_any", ",\"plugin\":\"Stamp\"", "", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpectedRuns, DrawsMissingOrExtraAreCountedFrameByFrame) {
    const std::string expect = quoted(work / "expected.jsonl");
    ASSERT_TRUE(writeStampExpected());
    std::vector<std::string> expected = linesOf(testsupport::readText(work / "expected.jsonl"));
    // Frame 2 expected twice, frame 5 not at all: two differences, and the frames after them still match.
    std::ofstream out(work / "expected.jsonl", std::ios::trunc);
    // Row 2, frame 2, is written twice and row 5, frame 5, is skipped. That leaves ten expected
    // rows against ten drawn, with one draw missing from frame 2 and one extra in frame 5.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The original row is written first, then its copy.
        if (i != 5) out << expected[i] << "\n";
        if (i == 2) out << expected[i] << "\n";
    }
    out.close();
    const SimhostOutcome compared =
        run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect " + expect);
    EXPECT_EQ(compared.status, 3);
    EXPECT_NE(compared.err.find("first at frame 2 (t = 0.111 s), draw 2 of the frame"), std::string::npos)
        << compared.err;
    EXPECT_NE(compared.err.find("  this run: (none)"), std::string::npos) << compared.err;
    EXPECT_NE(compared.err.find("2 draws differ in all (10 expected, 10 drawn)"), std::string::npos) << compared.err;
}

TEST_F(ExpectedRuns, AFailedRunNeverReplacesTheExpectedDraws) {
    const std::string expect = quoted(work / "expected.jsonl");
    ASSERT_TRUE(writeStampExpected());
    const std::string before = testsupport::readText(work / "expected.jsonl");
    const struct {
        std::string arguments;
        bool crashes;
    } failing[] = {
        {" --plugin " + fixture("throwing_callbacks") + " --strict", false},
        {" --plugin " + fixture("crasher") + " --draw-log draws.jsonl", true},
    };
    for (const auto& attempt : failing) {
        // Only the crashing attempt is given a one-second scenario.
        const std::string scenarioFile = attempt.crashes ? scenarioWith(R"("duration": 1)") : shortScenario();
        const SimhostOutcome outcome =
            run("run " + scenarioFile + attempt.arguments + " --expect " + expect + " --update-expect");
        EXPECT_NE(outcome.status, 0) << attempt.arguments;
        EXPECT_EQ(testsupport::readText(work / "expected.jsonl"), before) << attempt.arguments;
        // Only a run that ends on its own can report the refusal and clean up its temporary; a
        // crashed run is checked just for the unchanged file.
        if (!attempt.crashes) {
            EXPECT_NE(outcome.err.find("expected.jsonl left as it was: the run did not succeed"), std::string::npos)
                << outcome.err;
            EXPECT_FALSE(std::filesystem::exists(work / "expected.jsonl.updating"));
        }
    }
}

TEST_F(ExpectedRuns, TextThatIsNotUtf8MatchesTheDrawsItWasLoggedAs) {
    const std::string arguments = "run " + shortScenario() + " --plugin " + fixture("odd_text") + " --expect odd.jsonl";
    ASSERT_EQ(run(arguments + " --update-expect").status, 0);
    const SimhostOutcome compared = run(arguments);
    EXPECT_EQ(compared.status, 0) << compared.err;
}

// The car drives onto the pad Padwatch watches, and the camera looks at that pad.
TEST_F(ExpectedRuns, EachPluginIsMatchedOnItsOwnAndStartsFromAFreshCanvas) {
    const std::string keys =
        R"("duration": 0.5, "cvars": {"enable": "1"}, "cars": [{"name": "a", "path": [{"t": 0, "location": [3072, -4800, 17]},)"
        R"( {"t": 0.2, "location": [3072, -4096, 17]}]}],)"
        R"( "camera": [{"t": 0, "location": [3072, -5500, 600], "look_at": [3072, -4096, 73]}])";
    const std::string padwatch = " --plugin " + quoted(testsupport::padwatchModule());
    ASSERT_EQ(run("run " + scenarioWith(keys) + padwatch + " --expect alone.jsonl --update-expect").status, 0);
    // Stamp drawing before Padwatch in every frame adds its own draws and changes none of Padwatch's.
    const SimhostOutcome together =
        run("run " + scenarioWith(keys) + " --plugin " + fixture("stamp") + padwatch + " --expect alone.jsonl");
    EXPECT_EQ(together.status, 3);
    // 53 drawn minus 22 expected is 31, so every difference is one of Stamp's extra draws and none
    // of Padwatch's 22 draws changed.
    EXPECT_NE(together.err.find("31 draws differ in all (22 expected, 53 drawn)"), std::string::npos) << together.err;

    // A plugin that sets neither colour nor position draws in white at the origin, whatever ran before it.
    ASSERT_EQ(run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --plugin " + fixture("crasher") +
                  " --draw-log draws.jsonl")
                  .status,
              0);
    for (const auto& line : linesOf(testsupport::readText(work / "draws.jsonl"))) {
        const auto draw = nlohmann::json::parse(line);
        // Only Crasher's rows are checked, since Stamp draws in its own colour and place in the
        // same frames.
        if (draw["plugin"] != "Crasher") continue;
        EXPECT_EQ(draw["x"], 0) << line;
        EXPECT_EQ(draw["y"], 0) << line;
        EXPECT_EQ(draw["color"], nlohmann::json::parse("[255,255,255,255]")) << line;
    }
}

// Each bad file must end the run with status 2 and a single line of error. The first case shows
// the JSON error naming both line and column, 2:2.
TEST_F(ExpectedRuns, ABadExpectedFileIsBadInputNamingItsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"frame\":0,\"t\":0,\"text\":\"a\",\"x\":1,\"y\":2,\"scale\":[1,1],\"color\":[1,2,3,4]}\nnot json\n",
         "expected.jsonl:2:2: expected valid JSON"},
        {"{\"frame\":0,\"t\":0,\"text\":\"a\",\"x\":1,\"y\":2,\"scale\":[1],\"color\":[1,2,3,4]}\n",
         "expected.jsonl:1: scale: expected [sx, sy], found [1]"},
        {"{\"frame\":3,\"t\":0,\"text\":\"a\",\"x\":1,\"y\":2,\"scale\":[1,1],\"color\":[1,2,3,4]}\n"
         "{\"frame\":1,\"t\":0,\"text\":\"a\",\"x\":1,\"y\":2,\"scale\":[1,1],\"color\":[1,2,3,4]}\n",
         "expected.jsonl:2: frame: expected frames in rising order, found 1 after 3"},
        {"{\"frame\":0,\"t\":0,\"text\":\"a\",\"x\":1,\"y\":2,\"scale\":[1,1]}\n",
         "expected.jsonl:1: color: expected a draw-log line to have it"},
    };
    for (const auto& bad : cases) {
        file("expected.jsonl", bad.text);
        const SimhostOutcome outcome =
            run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect expected.jsonl");
        EXPECT_EQ(outcome.status, 2) << bad.text;
        // rfind from position 0 returns 0 only when the error starts with this prefix.
        EXPECT_EQ(outcome.err.rfind("--expect: " + std::string(bad.message), 0), 0U) << outcome.err;
        EXPECT_EQ(linesOf(outcome.err).size(), 1U) << outcome.err;
    }
    const SimhostOutcome missing =
        run("run " + shortScenario() + " --plugin " + fixture("stamp") + " --expect none.jsonl");
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "--expect: none.jsonl: no such file; run once with --update-expect to write it from this run\n");
    // --update-expect without --expect is refused as bad input too.
    EXPECT_EQ(run("run " + shortScenario() + " --update-expect").status, 2) << "--update-expect needs --expect";
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> namesStartingWith(const std::filesystem::path& folder, const std::string& prefix) {
    std::vector<std::string> names;
    // Only the folder itself is listed, without going into subfolders.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST_F(ExpectedRuns, UpdateExpectReplacesOnlyARegularFileAndWritesThroughALink) {
    const std::string stamp = "run " + scenario("event_order.json") + " --plugin " + fixture("stamp");
    // The FIFO is made relative to the work folder, where the refused names are resolved.
    ASSERT_EQ(::mkfifo((work / "node").c_str(), 0600), 0);
    std::filesystem::create_directory(work / "folder");
    for (const char* refused : {"node", "folder"}) {
        const Outcome outcome = run(stamp + " --expect " + refused + " --update-expect");
        EXPECT_EQ(outcome.status, 2) << refused << outcome.err;
        EXPECT_EQ(outcome.err, std::string("--update-expect: ") + refused + " is not a regular file; not replaced\n");
    }
    // The FIFO is still a FIFO afterwards, so it was not replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(work / "node"));

    file("target.jsonl", "old draws\n");
    // The link's target is relative, so it resolves inside the work folder.
    std::filesystem::create_symlink("target.jsonl", work / "link.jsonl");
    const Outcome linked = run(stamp + " --expect link.jsonl --update-expect");
    EXPECT_EQ(linked.status, 0) << linked.err;
    // The link survives as a link, and the new draws land in its target.
    EXPECT_TRUE(std::filesystem::is_symlink(work / "link.jsonl"));
    EXPECT_NE(testsupport::readText(work / "target.jsonl").find("\"text\":\"stamp\""), std::string::npos);
}

TEST_F(ExpectedRuns, TheExpectedFilesTemporaryIsNoOutputAndNeverStays) {
    const std::string stamp = "run " + scenario("event_order.json") + " --plugin " + fixture("stamp");
    // A temporary that a killed run left: its process is gone.
    const pid_t gonePid = ::fork();
    // _exit skips the atexit handlers and stdio flushes that the child shares with gtest. waitpid
    // then reaps the child, so its pid names a process that is gone.
    if (gonePid == 0) ::_exit(0);
    ::waitpid(gonePid, nullptr, 0);
    file("e.jsonl.tmp." + std::to_string(gonePid) + ".AbCdEf", "left by a crashed run");

    // The draw log is written under the ".updating" name, so the run must not treat that name as
    // its own temporary.
    const Outcome outcome = run(stamp + " --expect e.jsonl --update-expect --draw-log e.jsonl.updating");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string expected = testsupport::readText(work / "e.jsonl");
    // Both files hold the same draws, once each, so neither the log nor the expected file was
    // written twice.
    EXPECT_EQ(expected, testsupport::readText(work / "e.jsonl.updating")) << "each draw once in each file";
    EXPECT_FALSE(expected.empty());
    // No name starting with "e.jsonl.tmp." is left, so the stale temporary of the gone pid has
    // been removed as well.
    EXPECT_TRUE(namesStartingWith(work, "e.jsonl.tmp.").empty());
}

}  // namespace
