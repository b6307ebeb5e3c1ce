// The simhost command line as a user runs it: exit statuses, the files it
// writes, and what the rendered frames show.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "check/conformance.h"
#include "core/host_commands.h"
#include "output/exit_status.h"
#include "run/run_row.h"
#include "scenario/scenario_format.h"
#include "session/draw_log.h"
#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using Outcome = testsupport::SimhostOutcome;
using testsupport::quoted;

// Before each test, SetUp points work at a folder from freshTestFolder. run() hands that folder
// and one argument string to runSimhost and returns the status, out and err it reports. Relative
// paths a test builds are read against work.
class Simhost : public testing::Test {
protected:
    // The folder every test writes into. Simhost has no TearDown, so what a test leaves here stays
    // after it, unlike HostCommands and ConfigFile, which remove theirs.
    std::filesystem::path work;

    void SetUp() override { work = testsupport::freshTestFolder("simhost_cli_"); }
    // The arguments are one string, so any path inside it must already have been passed through
    // quoted().
    Outcome run(const std::string& arguments) const { return testsupport::runSimhost(work, arguments); }
    // SCENARIO_DIR is a compile-time macro. The joined path is quoted so it can be pasted straight
    // into run()'s argument string.
    static std::string scenario(const char* name) { return quoted(std::filesystem::path(SCENARIO_DIR) / name); }
};

// Exit status 2 comes with a single stderr line naming the file, the JSON path of the bad value
// and the allowed types. The checks on draws and frames show that validation fails before any
// output file or folder is made.
TEST_F(Simhost, ABadScenarioExitsTwoWithOneLineAndWritesNothing) {
    // The temporary ofstream is flushed and closed at the end of the full expression, so the file
    // is complete before run() reads it.
    std::ofstream(work / "bad.json") << R"({"duration": 5, "events": [{"t": 1, "type": "explode"}]})";
    const auto draws = work / "draws.jsonl";
    const auto frames = work / "frames";
    const Outcome outcome =
        run("run " + quoted(work / "bad.json") + " --draw-log " + quoted(draws) + " --frames " + quoted(frames));
    EXPECT_EQ(outcome.status, 2);
    // The expected text ends in one newline, and err is compared whole, so this also proves
    // nothing else was printed.
    EXPECT_EQ(outcome.err, (work / "bad.json").string() +
                               ": $.events[0].type: expected one of pickup, replay, reset, hook, console, "
                               "game_state, goal, boost, ball, car, expect, found string \"explode\"\n");
    EXPECT_FALSE(std::filesystem::exists(draws));
    EXPECT_FALSE(std::filesystem::exists(frames));
}

// A scenario reached through a linked folder finds its module where the system finds it: "../" of the
// folder the link leads to, not of the folder the link is in.
TEST_F(Simhost, AScenarioThroughALinkedFolderFindsItsModuleAsTheSystemDoes) {
    // work/real/sub holds the scenario, work/real holds the module, and work/other/linked leads to
    // real/sub. Taken as plain text from other/linked, "../libbasic.so" would name
    // other/libbasic.so, which does not exist; only the link target's parent has the module.
    std::filesystem::create_directories(work / "real" / "sub");
    std::filesystem::create_directories(work / "other");
    std::filesystem::copy_file(testsupport::fixtureModule("stamp"), work / "real" / "libbasic.so");
    // A relative link target is read from the link's own folder, other/, so it leads to
    // work/real/sub.
    std::filesystem::create_directory_symlink("../real/sub", work / "other" / "linked");
    std::ofstream(work / "real" / "sub" / "b.json") << R"({"duration": 0.1, "plugin": "../libbasic.so"})";
    const auto ran = run("run other/linked/b.json");
    EXPECT_EQ(ran.status, 0) << ran.err;
    // The "module PATH: Stamp" line must show the path under real, which proves the plugin path
    // was resolved against the link's target.
    EXPECT_NE(ran.out.find("module " + (work / "real" / "libbasic.so").string() + ": Stamp"), std::string::npos)
        << ran.out;
    // A ".." after the link in the scenario's own path is the system's too.
    const auto through = run("run other/linked/../sub/b.json");
    EXPECT_EQ(through.status, 0) << through.err;
    EXPECT_NE(through.out.find("module " + (work / "real" / "libbasic.so").string() + ": Stamp"), std::string::npos)
        << through.out;
    // An empty expectation file beside the scenario makes it a test case, and --update-expect
    // fills it from the run. It is read back through the real path, not through the link.
    std::ofstream(work / "real" / "sub" / "b.expected.jsonl") << "";
    const auto tested = run("test other/linked --update-expect");
    EXPECT_EQ(tested.status, 0) << tested.out << tested.err;
    EXPECT_NE(testsupport::readText(work / "real" / "sub" / "b.expected.jsonl").find("\"text\":\"stamp\""),
              std::string::npos);
}

// What an author meets first: a scenario with no expected draws yet, and a list after one --plugin.
TEST_F(Simhost, AnAuthorsFirstMistakesAreAnsweredWithWhatToDo) {
    // There is no first.expected.jsonl, so "test ." finds one scenario and no cases.
    std::ofstream(work / "first.json") << R"({"duration": 0.1})";
    const auto none = run("test .");
    EXPECT_EQ(none.status, 2);
    // Two lines: one for each skipped scenario, naming the command that writes its expectation,
    // then a summary that no case ran. Status 2 treats having no cases as bad input.
    EXPECT_EQ(none.err,
              "test: ./first.json: skipped: no first.expected.jsonl beside it (simhost test ./first.json "
              "--update-expect writes one)\n"
              "test: no cases: expected scenario files (NAME.json) with NAME.expected.jsonl beside them; simhost test "
              "NAME.json --update-expect writes one\n");
    // Two paths follow a single --plugin. The error suggests the repeated-flag form, built from
    // both paths as given.
    const auto listed = run("run first.json --plugin " + quoted(testsupport::fixtureModule("stamp")) + " " +
                            quoted(testsupport::fixtureModule("stamp_v2")));
    EXPECT_EQ(listed.status, 2);
    EXPECT_NE(listed.err.find("; to load several plugins, repeat --plugin: --plugin " +
                              testsupport::fixtureModule("stamp").string() + " --plugin " +
                              testsupport::fixtureModule("stamp_v2").string() + "\n"),
              std::string::npos)
        << listed.err;
}

// A module whose exports.apiVersion does not match is refused at load, and the run exits 1, not 2
// as for bad arguments.
TEST_F(Simhost, AModuleThatIsRefusedExitsOne) {
    const Outcome outcome =
        run("run " + scenario("event_order.json") + " --plugin " + quoted(testsupport::fixtureModule("wrong_api")));
    EXPECT_EQ(outcome.status, 1);
    // err is searched rather than compared whole, so other lines may come before or after the
    // refusal.
    EXPECT_NE(outcome.err.find("module refused: exports.apiVersion is 94, expected 95"), std::string::npos)
        << outcome.err;
}

// The run subcommand does not declare --fast, so the parser rejects it and the run exits 2.
TEST_F(Simhost, UnknownFlagsAreBadArguments) { EXPECT_EQ(run("run " + scenario("demo.json") + " --fast").status, 2); }

// The lines below the line `heading` of a help text, up to the first that is not indented.
std::vector<std::string> helpSection(const std::string& help, const std::string& heading) {
    std::vector<std::string> lines;
    std::istringstream text(help);
    bool inside = false;
    // A line equal to heading turns inside on. Later lines are collected until the first that does
    // not start with two spaces, and the indent is kept. Example: "A:\n  x\n  y\nB" with heading
    // "A:" gives {"  x", "  y"}. If the heading never appears, the result is empty.
    for (std::string line; std::getline(text, line);) {
        // The break is tested before the push, so a blank line also ends the section. The heading
        // line itself is never collected, because inside becomes true only after this test.
        if (inside && !line.starts_with("  ")) break;
        if (inside) lines.push_back(line);
        inside = inside || line == heading;
    }
    return lines;
}

TEST_F(Simhost, HelpDocumentsEveryFlagAndKey) {
    const Outcome outcome = run("run --help");
    EXPECT_EQ(outcome.status, 0);
    const std::string& help = outcome.out;
    // Every option the command declares, as its own parser holds them, with words for each.
    CLI::App parser;
    bool noSupervise = false;
    const simhost::CommandRow row = simhost::runRow();
    row.declare(*parser.add_subcommand(row.name, row.summary), noSupervise);
    const std::vector<CLI::Option*> options = parser.get_subcommand(row.name)->get_options();
    ASSERT_FALSE(options.empty());
    for (const CLI::Option* option : options) {
        // CLI11's get_name(true) returns the name as the help shows it, so it can be searched for
        // in the help text.
        const std::string name = option->get_name(true);
        EXPECT_FALSE(option->get_description().empty()) << name;
        // Only the name's presence anywhere in the help is checked, not where it appears.
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
    // Each object's keys, and only they, under its heading, in the table's order.
    for (const simhost::ScenarioObject& object : simhost::scenarioObjects()) {
        std::vector<std::string> keys;
        for (const simhost::ScenarioKey& key : object.keys) keys.push_back(simhost::scenarioKeyLine(key));
        // helpSection returns only lines that start with two spaces. So scenarioKeyLine's lines
        // must carry that indent, and comparing the vectors enforces both the set of keys and
        // their order.
        EXPECT_EQ(helpSection(help, object.name + " keys (and their defaults):"), keys) << object.name;
    }
    std::vector<std::string> events;
    for (const simhost::EventKind& kind : simhost::eventKinds()) events.push_back(simhost::eventKindLine(kind));
    EXPECT_EQ(helpSection(help, "An event, {\"t\", \"type\", ...}, by type:"), events);
    for (const simhost::DrawLogRow& row : simhost::drawLogRows) {
        // A draw-log field must appear at the start of an indented line, followed by a space. A
        // name that appears only in running prose does not count.
        EXPECT_NE(help.find(std::string("\n  ") + row.name + " "), std::string::npos) << row.name;
    }
    // The three meanings are looked up by their named indices in exitStatusMeanings.
    for (const simhost::ExitStatusMeaning& status :
         {simhost::exitStatusMeanings[simhost::exitSuccess], simhost::exitStatusMeanings[simhost::exitBadInput],
          simhost::exitStatusMeanings[simhost::exitExpectationsUnmet]}) {
        // The status number must start an indented line and be followed by two spaces, as in "\n
        // 2  ".
        EXPECT_NE(help.find(fmt::format("\n  {}  ", static_cast<int>(status.status))), std::string::npos)
            << status.meaning;
    }
}

TEST_F(Simhost, CheckAndPlayHelpNameEveryCheckAndHostCommand) {
    const Outcome help = run("check --help");
    const Outcome list = run("check --list");
    EXPECT_EQ(list.status, 0) << list.err;
    std::vector<std::string> checks;
    for (const simhost::ConformanceCheck& check : simhost::conformanceChecks()) {
        // "{:<22}" pads the name to 22 columns. A name "abi" becomes "  abi" followed by 19 spaces
        // and then the description. A name of 22 characters or more gets no gap.
        checks.push_back(fmt::format("  {:<22}{}", check.name, check.description));
    }
    EXPECT_EQ(helpSection(help.out, "Checks, in the order they run:"), checks);
    // The whole output of --list must equal the same lines, so it prints nothing else and keeps
    // the same order as the help section.
    EXPECT_EQ(testsupport::linesOf(list.out), checks);
    const Outcome play = run("play --help");
    for (const simhost::HostCommand& command : simhost::hostCommands) {
        // The usage is padded to 20 columns and framed by newlines, so each command must be a
        // whole line of the play help.
        EXPECT_NE(play.out.find(fmt::format("\n  {:<20}{}\n", simhost::usageOf(command), command.meaning)),
                  std::string::npos)
            << simhost::usageOf(command);
    }
}

TEST_F(Simhost, LogsEveryDrawAndConsoleLineAndRendersTheCountdownInItsColour) {
    const auto draws = work / "draws.jsonl";
    const auto console = work / "console.log";
    const Outcome outcome =
        run("run " + scenario("pickup_countdown.json") + " --draw-log " + quoted(draws) + " --console-log " +
            quoted(console) + " --frames " + quoted(work / "frames") + " --every 60");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("pad 2 (3584, 0, 73)"), std::string::npos) << outcome.out;

    std::ifstream lines(draws);
    std::string line;
    std::size_t count = 0;
    nlohmann::json atFrame60;
    while (std::getline(lines, line)) {
        const auto entry = nlohmann::json::parse(line);
        ++count;
        // Every draw carries the same red as 0-255 RGBA. The pixel scan below looks for the same
        // red as 0xFF3030.
        EXPECT_EQ(entry["color"], nlohmann::json::parse("[255,48,48,255]"));
        // Equal scales on both axes are why the pixel box below can use scale[0] for its width and
        // its height.
        EXPECT_EQ(entry["scale"][0], entry["scale"][1]);
        // If frame 60 logged several draws, the last one is kept.
        if (entry["frame"] == 60) atFrame60 = entry;
    }
    ASSERT_GT(count, 0U);
    // One view test, so one angle line, per drawn countdown here: the pad is always in view.
    std::size_t consoleLines = 0;
    std::ifstream consoleFile(console);
    while (std::getline(consoleFile, line)) ++consoleLines;
    // Only lines are counted, so equality also needs nothing else to write to the console log.
    EXPECT_EQ(consoleLines, count);

    ASSERT_FALSE(atFrame60.is_null());
    // Frame 60 at t 2.0 gives 60 / 2.0 = 30 frames a second for this scenario. At that moment the
    // countdown shows "9".
    EXPECT_EQ(atFrame60["t"], 2.0);
    EXPECT_EQ(atFrame60["text"], "9");
    const auto png = work / "frames" / "frame_000060.png";
    // On failure, cairo returns an error surface, not null, so the surface's status is what
    // reveals a missing or unreadable PNG.
    cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    // Rows may be padded, so a row starts at py * stride bytes, not at py * width * 4.
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* pixels = cairo_image_surface_get_data(image);
    const double x = atFrame60["x"], y = atFrame60["y"], scale = atFrame60["scale"][0];
    int coloured = 0;
    // Scans a cell of 8 × 14 pixels per unit of scale, starting at the draw's x and y. With scale
    // 2 at (100, 50), it covers x 100..115 and y 50..77.
    for (int py = static_cast<int>(y); py < static_cast<int>(y + 14 * scale); ++py) {
        for (int px = static_cast<int>(x); px < static_cast<int>(x + 8 * scale); ++px) {
            // Cairo keeps each pixel as a native-endian 32-bit word, so reading a uint32_t and
            // masking 0xFFFFFF gives RGB whatever the byte order, and the alpha byte is ignored.
            const auto* p = reinterpret_cast<const std::uint32_t*>(pixels + py * stride) + px;
            if ((*p & 0xFFFFFFU) == 0xFF3030U) ++coloured;
        }
    }
    cairo_surface_destroy(image);
    // A threshold, not an exact count, because the glyph's shape and its antialiasing decide how
    // many pixels come out solid.
    EXPECT_GT(coloured, 20) << "solid ui_color pixels inside the countdown's cell";
}

}  // namespace

namespace {

// `simhost hooks` lists every function the host fires (docs_test holds the scenario page's table to
// the same list).
TEST_F(Simhost, HooksListsEveryFunctionTheHostFires) {
    const Outcome outcome = run("hooks");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    for (const simhost::FiredFunction& function : simhost::firedFunctions) {
        // Each function must appear as a three-line block: its name indented by two spaces, then
        // "when:" and "caller:" indented by six with their values aligned, in that order.
        EXPECT_NE(outcome.out.find(std::string("  ") + function.name + "\n      when:   " + function.when +
                                   "\n      caller: " + function.caller + "\n"),
                  std::string::npos)
            << outcome.out;
    }
}

}  // namespace

namespace {

// The project itself is built and tested against an installed kit (tests/kit); here, what it refuses.
TEST_F(Simhost, NewPluginRefusesABadNameAndAFolderInUseWritingNothing) {
    std::filesystem::create_directories(work / "used");
    std::ofstream(work / "used" / "keep.txt") << "mine";
    // Each case pairs arguments with the start of the expected stderr. Only the messages that end
    // in a newline are checked as whole lines; the rest are prefixes.
    const struct {
        const char* arguments;
        const char* message;
    } cases[] = {
        {"new-plugin speed",
         "new-plugin: 'speed': expected a class name: a capital letter, then letters and digits, "
         "at most 64 (SpeedReadout)\n"},
        {"new-plugin Speed-Readout", "new-plugin: 'Speed-Readout': expected a class name"},
        {"new-plugin Speed used",
         "new-plugin: used: expected a new or empty folder, found one in use; nothing written\n"},
        // Names the project's own headers already have, or that a macro has, would not compile.
        {"new-plugin CanvasWrapper", "new-plugin: 'CanvasWrapper': expected a name of its own: the plugin SDK"},
        {"new-plugin Vector", "new-plugin: 'Vector': expected a name of its own"},
        {"new-plugin ImGui", "new-plugin: 'ImGui': expected a name of its own"},
        {"new-plugin ImVec2", "new-plugin: 'ImVec2': expected a name of its own"},
        {"new-plugin BoostPadWrapper", "new-plugin: 'BoostPadWrapper': expected a name of its own: the plugin SDK"},
        // Names whose project target CMake keeps for itself.
        {"new-plugin Test",
         "new-plugin: 'Test': expected a name of its own: its project's target, test, is a name "
         "CMake keeps for itself\n"},
        {"new-plugin All", "new-plugin: 'All': expected a name of its own: its project's target, all,"},
        {"new-plugin Clean", "new-plugin: 'Clean': expected a name of its own: its project's target, clean,"},
        {"new-plugin Help", "new-plugin: 'Help': expected a name of its own: its project's target, help,"},
        {"new-plugin Install", "new-plugin: 'Install': expected a name of its own: its project's target, install,"},
        {"new-plugin EditCache",
         "new-plugin: 'EditCache': expected a name of its own: its project's target, edit_cache,"},
        {"new-plugin RebuildCache",
         "new-plugin: 'RebuildCache': expected a name of its own: its project's target, rebuild_cache,"},
        {"new-plugin NULL", "new-plugin: 'NULL': expected a name with a small letter in it"},
        {"new-plugin EOF", "new-plugin: 'EOF': expected a name with a small letter in it"},
        // 30 capitals: a 59-character snake name, whose NAME_shown passes the variable limit.
        {"new-plugin AbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbA",
         "new-plugin: 'AbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbAbA': expected a shorter name"},
    };
    for (const auto& c : cases) {
        // Runs the executable through the shell inside work, not through runSimhost. stdout is
        // discarded and stderr is written to err.txt, which each case overwrites.
        const std::string command = "cd " + quoted(work) + " && " + quoted(SIMHOST_EXECUTABLE) + " " + c.arguments +
                                    " >/dev/null 2>" + quoted(work / "err.txt");
        const int raw = std::system(command.c_str());
        // std::system returns a wait status. WIFEXITED tells a normal exit from a signal, and a
        // signal maps to -1, which can never equal 2.
        EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 2) << c.arguments;
        // rfind with position 0 only tries a match at the start, so this is a starts-with check.
        EXPECT_EQ(testsupport::readText(work / "err.txt").rfind(c.message, 0), 0U)
            << testsupport::readText(work / "err.txt");
    }
    // The folder in use keeps its one file unchanged after the refusal.
    EXPECT_EQ(testsupport::readText(work / "used" / "keep.txt"), "mine");
    std::vector<std::string> left;
    // After every case, only err.txt and the used folder remain, so no refused name created a
    // project folder. Sorting makes the comparison independent of directory order.
    for (const auto& entry : std::filesystem::directory_iterator(work)) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"err.txt", "used"})) << "a refusal leaves no folder behind";
}

}  // namespace

// The heavy libraries come with the back ends the host loads on demand: a simhost whose back ends
// are missing still runs a scenario, and a picture, a video or a suite's report asked of it fails
// with one line naming the missing library (status 4), before any output is emptied.
TEST_F(Simhost, AMissingBackEndFailsOnlyTheOutputsThatNeedIt) {
    struct Case {
        std::vector<std::string> backEnds;  // copied beside simhost
        std::string arguments;              // after "simhost"
        std::string missing;                // how the one line starts; "": the command succeeds
    };
    // draws.jsonl is relative, so it lands inside each case's own folder, where the command
    // changes to before running.
    const std::string one = quoted(work / "one.json") + " --draw-log draws.jsonl";
    const std::vector<Case> cases = {
        {{}, "run " + one, ""},
        {{}, "run " + one + " --frames frames", "cannot load libsimhost_render.so, the PNG renderer: "},
        {{}, "run " + one + " --timeline t.png", "cannot load libsimhost_render.so, the PNG renderer: "},
        {{"libsimhost_render.so"}, "run " + one + " --frames frames", ""},
        {{"libsimhost_render.so"},
         "run " + one + " --video v.mp4",
         "cannot load libsimhost_video.so, the video encoder: "},
        {{},
         "test " + quoted(work / "one.json") + " --report report",
         "--report: cannot load libsimhost_render.so, the PNG renderer: "},
    };
    // The back ends, the libraries and simhost itself are all copied from the folder that holds
    // the built executable.
    const auto bin = std::filesystem::path(SIMHOST_EXECUTABLE).parent_path();
    std::ofstream(work / "one.json") << R"({"duration": 0.5})";
    std::ofstream(work / "one.expected.jsonl") << "";
    // Each case gets its own folder, alone0, alone1 and so on, so a back end copied for one case
    // is never seen by another.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto alone = work / ("alone" + std::to_string(i));
        std::filesystem::create_directories(alone);
        for (const std::string& file : c.backEnds) std::filesystem::copy_file(bin / file, alone / file);
        // simhost finds the SDK's library beside itself, as it finds the back ends.
        for (const char* file : {"simhost", "libPadwatch.so", "libpluginsdk.so.1"}) {
            std::filesystem::copy_file(bin / file, alone / file);
        }
        // A draws.jsonl with known content is written first. A failing case must leave it reading
        // "kept\n", which shows the failure came before the draw log was opened for writing.
        std::ofstream(alone / "draws.jsonl") << "kept\n";
        const std::string command = "cd " + quoted(alone) + " && ./simhost " + c.arguments + " >out.txt 2>err.txt";
        const int raw = std::system(command.c_str());
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        const std::string err = testsupport::readText(alone / "err.txt");
        // Cases that succeed only check status 0; their outputs are not inspected.
        if (c.missing.empty()) {
            EXPECT_EQ(status, 0) << c.arguments << ": " << err;
            continue;
        }
        EXPECT_EQ(status, 4) << c.arguments;
        EXPECT_EQ(err.rfind(c.missing, 0), 0U) << c.arguments << ": " << err;
        // Exactly one newline in stderr means the whole report is a single line.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(testsupport::readText(alone / "draws.jsonl"), "kept\n") << c.arguments;
        EXPECT_FALSE(std::filesystem::exists(alone / "frames")) << c.arguments;
    }
}
