// The host's console commands as a scenario's console events run them:
// plugins unloaded, loaded and reloaded between frames, and the listings.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/padwatch_host.h"
#include "support/simhost_process.h"

namespace {

using testsupport::SimhostOutcome;

// Like Simhost, but TearDown removes the work folder. runWith writes scenario.json there and
// always adds --draw-log draws.jsonl and --console-log console.txt, which framesDrawnBy and
// console() read back.
class HostCommands : public testing::Test {
protected:
    std::filesystem::path work;

    void SetUp() override { work = testsupport::freshTestFolder("simhost_commands_"); }
    void TearDown() override { std::filesystem::remove_all(work); }

    // Runs a scenario of `keys` whose console events are `commands` at the given times.
    SimhostOutcome runWith(const std::string& keys, const std::vector<std::pair<double, std::string>>& commands,
                           const std::string& arguments) const {
        // Events are built as JSON, so command strings are escaped by nlohmann. keys is raw text
        // pasted in, so it must be valid object members, without braces and without a trailing
        // comma.
        nlohmann::json events = nlohmann::json::array();
        for (const auto& [t, command] : commands)
            events.push_back({{"t", t}, {"type", "console"}, {"command", command}});
        // The events keep the order given, so two commands at the same t appear in that order in
        // the array.
        std::ofstream(work / "scenario.json") << "{" << keys << R"(, "events": )" << events.dump() << "}";
        return testsupport::runSimhost(
            work, "run scenario.json --draw-log draws.jsonl --console-log console.txt " + arguments);
    }
    // The frames in which the plugin drew.
    std::vector<int> framesDrawnBy(const std::string& plugin) const {
        std::vector<int> frames;
        std::istringstream in(testsupport::readText(work / "draws.jsonl"));
        for (std::string line; std::getline(in, line);) {
            const auto draw = nlohmann::json::parse(line);
            // Every matching line adds its frame, so a plugin that draws twice in a frame lists
            // that frame twice.
            if (draw["plugin"] == plugin) frames.push_back(draw["frame"]);
        }
        return frames;
    }
    std::string console() const { return testsupport::readText(work / "console.txt"); }
};

TEST_F(HostCommands, UnloadAndLoadStopAndRestartAPluginBetweenFrames) {
    const std::string stamp = testsupport::fixtureModule("stamp").string();
    const SimhostOutcome outcome =
        runWith(R"("duration": 0.5, "fps": 10)", {{0.2, "plugin unload Stamp"}, {0.4, "plugin load " + stamp}},
                "--plugin " + testsupport::quoted(stamp) + " --strict");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // A duration of 0.5 at 10 fps gives frames 0 to 5. The unload at t 0.2 leaves frames 2 and 3
    // without Stamp, and the load at 0.4 brings it back from frame 4.
    EXPECT_EQ(framesDrawnBy("Stamp"), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_NE(console().find("plugin Stamp unloaded\nplugin Stamp loaded from " + stamp + "\n"), std::string::npos)
        << console();
}

TEST_F(HostCommands, UnloadingOnePluginLeavesTheOtherDrawing) {
    const SimhostOutcome outcome =
        runWith(R"("duration": 0.3, "fps": 10)", {{0.1, "plugin unload Stamp"}},
                "--plugin " + testsupport::quoted(testsupport::fixtureModule("stamp")) + " --plugin " +
                    testsupport::quoted(testsupport::fixtureModule("reads_values")));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The unload at t 0.1 leaves Stamp drawing only in frame 0.
    EXPECT_EQ(framesDrawnBy("Stamp"), (std::vector<int>{0}));
    // A duration of 0.3 at 10 fps gives frames 0 to 3: four frames.
    EXPECT_EQ(framesDrawnBy("Fixture").size(), 4U * 2U) << "two lines a frame, every frame";
}

TEST_F(HostCommands, AReloadedPluginKeepsItsPlaceInTheDrawOrder) {
    const SimhostOutcome outcome =
        runWith(R"("duration": 0.2, "fps": 10)", {{0.1, "plugin reload Stamp"}, {0.1, "plugin list"}},
                "--plugin " + testsupport::quoted(testsupport::fixtureModule("stamp")) + " --plugin " +
                    testsupport::quoted(testsupport::fixtureModule("reads_values")));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    std::vector<std::string> order;
    std::istringstream in(testsupport::readText(work / "draws.jsonl"));
    for (std::string line; std::getline(in, line);) {
        const auto draw = nlohmann::json::parse(line);
        // Consecutive draws by the same plugin in frame 2 are collapsed, giving the order of
        // plugins rather than of draws. Frame 2 comes after the reload at t 0.1.
        if (draw["frame"] == 2 && (order.empty() || order.back() != draw["plugin"])) order.push_back(draw["plugin"]);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Stamp", "Fixture"}));
    // The listing, run right after the reload, must also put Stamp's entry before Fixture's.
    EXPECT_LT(console().find("Stamp  "), console().find("Fixture  ")) << console();
}

TEST_F(HostCommands, AReloadIsAFreshPluginWithItsSavedVariablesBack) {
    // A pickup starts a countdown; after the reload the new plugin object has none, and the scale
    // set before it comes back from the config.
    std::ofstream(work / "config.cfg") << "scale 3\n";
    // The camera looks at (3072, -4096, 73), and the car's path below reaches (3072, -4096, 17) at
    // t 0.1.
    const std::string keys = R"("duration": 0.5, "fps": 10, "cvars": {"enable": "1"},)"
                             R"( "camera": [{"t": 0, "location": [3072, -5500, 600], "look_at": [3072, -4096, 73]}])";
    const SimhostOutcome outcome = runWith(
        keys +
            R"(, "cars": [{"name": "a", "path": [{"t": 0, "location": [3072, -4800, 17]}, {"t": 0.1, "location": [3072, -4096, 17]}]}])",
        {{0.2, "scale 7"}, {0.3, "plugin reload Padwatch"}, {0.3, "scale"}}, "--config config.cfg --strict");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<int> drawn = framesDrawnBy("Padwatch");
    ASSERT_FALSE(drawn.empty());
    // The reload at t 0.3 falls at frame 3, and no Padwatch draws follow from frame 3 on.
    EXPECT_LT(drawn.back(), 3) << "the countdown was the old object's";
    EXPECT_NE(console().find("plugin Padwatch reloaded from "), std::string::npos) << console();
    // The bare "scale" runs after the reload at the same time, so the 7 it prints is what the
    // reloaded plugin got back, not the 3 from config.cfg.
    EXPECT_NE(console().find("scale = 7\n"), std::string::npos) << console();
}

TEST_F(HostCommands, ListingsAndRefusals) {
    const std::string stamp = testsupport::fixtureModule("stamp").string();
    // No --plugin is given, yet the expected lines below show Padwatch loaded. A duration of 0
    // runs every event at t 0.
    const SimhostOutcome outcome = runWith(R"("duration": 0)",
                                           {{0, "help"},
                                            {0, "plugin list"},
                                            {0, "cvarlist ui_"},
                                            {0, "cvarlist nothing"},
                                            {0, "plugin unload Nobody"},
                                            {0, "plugin reload"},
                                            {0, "plugin load"},
                                            {0, "plugin load " + (work / "missing.so").string()},
                                            {0, "plugin frob"},
                                            {0, "plugin list"}},
                                           "");
    // Failed console commands write errors to the console but leave the exit status at 0.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string padwatch = testsupport::padwatchModule().string();
    const char* const wanted[] = {
        "commands: help, plugin list, plugin load PATH, plugin unload NAME, plugin reload NAME, cvarlist [PREFIX]\n",
        "ui_color = #FFFF00FF (default #FFFF00FF, saved)\n",
        "no console variable starts with 'nothing'\n",
        "error: plugin unload: no plugin named 'Nobody' is loaded (loaded: Padwatch)\n",
        "error: plugin reload: no plugin named '' is loaded (loaded: Padwatch)\n",
        "error: plugin load: expected a module path, as in 'plugin load build/libmine.so'\n",
        "missing.so: module refused: cannot open module",
        "error: plugin: expected list, load PATH, unload NAME or reload NAME, found 'frob'\n",
    };
    for (const char* line : wanted) EXPECT_NE(console().find(line), std::string::npos) << line << "\n" << console();
    // The missing module's refusal goes only to the console log, never to stdout.
    EXPECT_EQ(outcome.out.find("missing"), std::string::npos);
    // Twice the same listing: no failed command changed what is loaded.
    const std::string listed = "Padwatch  " + padwatch + "  version 1.0.0.153, API 95\n";
    const auto first = console().find(listed);
    ASSERT_NE(first, std::string::npos) << console();
    EXPECT_NE(console().find(listed, first + 1), std::string::npos) << console();
}

}  // namespace
