// What the SDK promises a plugin about its own requests, as a scenario plays
// it through the real module boundary: callbacks that would multiply without
// end are capped and said, a value-changed chain cut is said, and an
// unregistration asked for during a frame or a firing takes effect after it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/host.h"
#include "registry/plugin_tasks.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "support/padwatch_host.h"

namespace {

// A scenario played against one fixture: its draws by frame and the console's lines.
struct Played {
    std::vector<std::vector<std::string>> texts;  // by frame
    std::vector<std::string> console;
};

Played play(const char* fixture, const std::string& scenarioText) {
    simhost::Host host;
    const simhost::Scenario scenario = simhost::parseScenario(scenarioText, "contract.json");
    simhost::ScenarioPlayer player(host, scenario);
    host.loadPlugin(testsupport::fixtureModule(fixture));
    player.applyCvars();
    Played played;
    simhost::RecordingCanvas canvas(scenario.screen);
    for (std::size_t k = 0; k < player.frameCount(); ++k) {
        simhost::playFrame(player, k, canvas);
        std::vector<std::string> texts;
        for (const simhost::DrawCall& call : canvas.calls()) texts.push_back(call.text);
        played.texts.push_back(std::move(texts));
    }
    host.unloadAll();
    played.console = testsupport::consoleText(host.console());
    return played;
}

std::size_t linesWith(const std::vector<std::string>& lines, const std::string& part) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(part) != line.npos; }));
}

TEST(PluginContract, TimeoutsThatMultiplyAreCappedAndTheCapIsSaidOnce) {
    // Doubling each frame, 20 frames would want a million callbacks; it runs at the cap instead.
    const Played played = play("doubling_timeouts", R"({"duration": 2, "fps": 10})");
    EXPECT_EQ(linesWith(played.console,
                        "error: plugin Doubler: SetTimeout refused: 1000 timeouts and Execute "
                        "callbacks already waiting"),
              1U);
    EXPECT_EQ(linesWith(played.console, "threw"), 0U) << "the host's own limits are never the plugin's exception";
}

TEST(PluginContract, AValueChangedChainThatNeverSettlesIsCutAndSaid) {
    const Played played = play("restless_value", R"({"duration": 0.1, "fps": 10, "cvars": {"restless": "1"}})");
    EXPECT_EQ(linesWith(played.console,
                        "error: plugin Restless: value-changed callbacks of restless stopped 16 "
                        "levels deep"),
              1U);
}

TEST(PluginContract, UnregisteringInADrawableOrUnhookingInAHookActsFromTheNextFrameOrFiring) {
    const Played played =
        play("leaves_early",
             R"({"duration": 0.2, "fps": 10, "events": [{"t": 0, "type": "reset"}, {"t": 0.1, "type": "reset"}]})");
    ASSERT_EQ(played.texts.size(), 3U);
    EXPECT_EQ(played.texts[0], (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(played.texts[1].empty());
    EXPECT_EQ(linesWith(played.console, "first hook"), 1U);
    EXPECT_EQ(linesWith(played.console, "second hook"), 1U) << "it hears the firing during which it was unhooked";
}

}  // namespace
