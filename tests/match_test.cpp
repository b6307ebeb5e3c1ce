// The simulated match as plugins read it: cars (velocity, rotation, boost,
// team, name, id), the ball, the score and clock, goals; the scenario keys
// that script them; and the frame order of the calls plugins make later
// (timeouts, Execute, queued commands). Read through a real module, the match
// probe fixture, exported with the SDK's record macro.
#include <algorithm>
#include <stdexcept>

#include <gtest/gtest.h>

#include "crash/plugin_call.h"
#include "game/car_path.h"
#include "pluginsdk/call_scope.h"
#include "pluginsdk/wrappers/actor.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "support/padwatch_host.h"

namespace {

using simhost::parseScenario;

// A scenario played in-process against the match probe.
class MatchAsPluginsReadIt : public testing::Test {
protected:
    simhost::Host host;
    simhost::Scenario scenario;
    std::unique_ptr<simhost::ScenarioPlayer> player;
    simhost::RecordingCanvas canvas;
    // Index of the next frame texts() plays. At the 10 fps that play sets, frame k is at game time
    // k / 10, so frame 10 is t = 1.0 and frame 100 is t = 10.0.
    std::size_t frame = 0;

    // Keys are spliced in after the fps value inside the object, so they are either empty or begin
    // with a comma, as in ", \"ball\": null". Resetting frame makes the next texts() play the
    // first frame. The canvas takes the scenario's screen size, which the score test reads back as
    // 1920x1080.
    void play(const std::string& keys) {
        scenario = parseScenario(R"({"duration": 10, "fps": 10)" + keys + "}", "probe.json");
        frame = 0;
        player = std::make_unique<simhost::ScenarioPlayer>(host, scenario);
        canvas = simhost::RecordingCanvas(scenario.screen);
        // The probe is loaded into the host, which lasts for the whole test. A test that plays
        // again first unloads the probe, as the clock-start test does with unloadAll.
        host.loadPlugin(testsupport::fixtureModule("match_probe"));
    }
    // The texts of the next frame.
    std::vector<std::string> texts() {
        // Plays frame `frame` and then counts it, so n calls play frames 0 to n - 1 in order, with
        // none skipped or replayed.
        simhost::playFrame(*player, frame++, canvas);
        std::vector<std::string> result;
        for (const simhost::DrawCall& call : canvas.calls()) {
            // Only Text calls are kept. Lines, boxes and fills are read through calls().
            if (call.kind == simhost::DrawKind::Text) result.push_back(call.text);
        }
        return result;
    }
    // The calls of the frame last played. The shape test indexes them from that frame's first
    // call.
    const std::vector<simhost::DrawCall>& calls() { return canvas.calls(); }
    // Searches the whole console history for an exact whole line, so a line logged in an earlier
    // frame or an earlier play still counts. Use consoleFrom to check only what followed a point.
    bool logged(const std::string& line) const {
        const auto lines = testsupport::consoleText(host.console());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // Returns the lines from index first on. The min clamps first to the size, so a start at or
    // past the end gives an empty list rather than an iterator beyond end. Tests take first from
    // recentLines().size() just before a command.
    std::vector<std::string> consoleFrom(std::size_t first) const {
        const auto lines = testsupport::consoleText(host.console());
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(first, lines.size())), lines.end()};
    }
};

// Two cars seen from the default view: blue drives along +x at 1000 u/s for a second, then stops;
// orange stands, facing where its rotation says.
constexpr const char* twoCars = R"(, "cars": [
    {"name": "blue", "path": [{"t": 0, "location": [0, 0, 17]}, {"t": 1, "location": [1000, 0, 17], "boost": 80}]},
    {"name": "orange", "team": 1, "boost": 50, "path": [{"t": 0, "location": [-800, 500, 17], "rotation": [0, 16384, 0]}]}])";

// Reads the probe's line for each car at frame 0 (t = 0) and frame 10 (t = 1.0). Ids follow the
// cars' order in the scenario, blue #1 and orange #2. Blue's speed of 1000 is its 1000 units
// covered in 1 s.
TEST_F(MatchAsPluginsReadIt, EachCarIsReadWithItsNameIdTeamBoostSpeedAndRotation) {
    play(twoCars);
    // At a point the segment starting there gives the velocity, so blue is moving at t = 0 and
    // stands at t = 1, where its point's boost applies.
    const auto first = texts();
    EXPECT_NE(std::find(first.begin(), first.end(), std::string("blue #1 team 0 boost 33 speed 1000 yaw 0")),
              first.end())
        << ::testing::PrintToString(first);
    EXPECT_NE(std::find(first.begin(), first.end(), std::string("orange #2 team 1 boost 50 speed 0 yaw 16384")),
              first.end());
    // Frames 1 to 9 are played and ignored, so the next call plays frame 10 (t = 1.0), where
    // blue's last path point holds it still.
    for (int k = 1; k < 10; ++k) texts();
    const auto stopped = texts();  // t = 1.0
    EXPECT_NE(std::find(stopped.begin(), stopped.end(), std::string("blue #1 team 0 boost 80 speed 0 yaw 0")),
              stopped.end())
        << ::testing::PrintToString(stopped);
}

// A pickup event at a place has a stand-in car of no team; one naming a car has that car.
TEST_F(MatchAsPluginsReadIt, APickupEventsCarIsTheNamedOneOrAStandInOfNoTeam) {
    // Both pickups are due at t = 0, so one frame runs both. The first names only a location, the
    // second names orange.
    play(std::string(twoCars) + R"(, "events": [{"t": 0, "type": "pickup", "location": [0, 0, 17]},
        {"t": 0, "type": "pickup", "car": "orange"}])");
    texts();
    // The pickup that names no car reads a car named "pickup" with id 0 and team -1, while the
    // named one reads orange's own id and team.
    EXPECT_TRUE(logged("pickup by pickup #0 team -1")) << ::testing::PrintToString(consoleFrom(0));
    EXPECT_TRUE(logged("pickup by orange #2 team 1"));
}

// The probe's first text on each frame shows blue:orange, the seconds remaining to one decimal, OT
// once in overtime, then the screen size.
TEST_F(MatchAsPluginsReadIt, TheScoreTheClockAndOvertimeFollowTheMatch) {
    play(
        R"(, "match": {"seconds_remaining": 0.5, "score": [2, 3]}, "events": [{"t": 0.3, "type": "goal", "team": 0}])");
    // Frame 0 shows the starting values: score [2, 3] as blue 2 and orange 3, with 0.5 s left.
    EXPECT_EQ(texts().front(), "2:3 0.5 1920x1080");
    texts();
    texts();
    // The fourth call plays frame 3 at t = 0.3. The clock has run 0.3 of its 0.5 s, leaving 0.2,
    // and the team 0 goal due then lifts blue from 2 to 3.
    EXPECT_EQ(texts().front(), "3:3 0.2 1920x1080") << "the goal at 0.3 counts in its frame";
    texts();
    // The sixth call plays frame 5 at t = 0.5. The clock reaches 0.0 and the text gains OT.
    EXPECT_EQ(texts().front(), "3:3 0.0 OT 1920x1080") << "at 0 the match is in overtime";
    // The goal event names no car, so the probe's goal hook logs this line.
    EXPECT_TRUE(logged("goal without a car"));
}

TEST_F(MatchAsPluginsReadIt, TheBallIsReadAtRestOnAPathOrNotAtAll) {
    struct Case {
        const char* keys;
        const char* text;
    };
    // With no "ball" key, the ball is at rest with radius 92.75. The path moves it 1000 units
    // along y in 2 s, so it reads 1000 / 2 = 500 at t = 0. A null ball makes the probe draw "no
    // ball".
    const Case cases[] = {
        {"", "ball r 92.75 speed 0"},
        {R"(, "ball": {"path": [{"t": 0, "location": [0, 0, 92.75]}, {"t": 2, "location": [0, 1000, 92.75]}]})",
         "ball r 92.75 speed 500"},
        {R"(, "ball": null)", "no ball"},
    };
    for (const Case& c : cases) {
        // Each case builds its own Host, scenario and player instead of using play, so no console
        // or world state carries from one case to the next. The scenario gives only a duration,
        // with the case's keys spliced after it.
        simhost::Host fresh;
        const simhost::Scenario one = parseScenario(R"({"duration": 1)" + std::string(c.keys) + "}", "ball.json");
        simhost::ScenarioPlayer played(fresh, one);
        fresh.loadPlugin(testsupport::fixtureModule("match_probe"));
        simhost::RecordingCanvas canvas(one.screen);
        // Only frame 0 is played. Every call's text is collected below, whatever its kind.
        simhost::playFrame(played, 0, canvas);
        std::vector<std::string> drawn;
        for (const auto& call : canvas.calls()) drawn.push_back(call.text);
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), c.text), drawn.end())
            << c.keys << ": " << ::testing::PrintToString(drawn);
    }
}

TEST_F(MatchAsPluginsReadIt, ShapesAreRecordedInTheirColourAndWidth) {
    play(twoCars);
    texts();
    std::vector<simhost::DrawKind> kinds;
    for (const auto& call : calls()) kinds.push_back(call.kind);
    using K = simhost::DrawKind;
    // These are frame 0's eight calls in the order the probe makes them. The car texts read in the
    // first test are among the Text entries.
    EXPECT_EQ(kinds, (std::vector<K>{K::Text, K::Text, K::Line, K::Text, K::Line, K::Box, K::Fill, K::Text}));
    // The third call, the first Line, is blue's boost bar.
    const simhost::DrawCall& boostBar = calls()[2];
    EXPECT_FLOAT_EQ(boostBar.width, 3.0F);
    // The bar's length equals blue's boost at t = 0, 33 as the first test reads it, drawn toward
    // smaller Y.
    EXPECT_FLOAT_EQ(boostBar.end.Y, boostBar.position.Y - 33.0F);
    EXPECT_FLOAT_EQ(boostBar.color.B, 255.0F) << "blue's bar in blue";
    // The sixth call is the only Box. An alpha of 128 is about half on the 0 to 255 scale its blue
    // of 255 uses.
    const simhost::DrawCall& box = calls()[5];
    EXPECT_FLOAT_EQ(box.size.X, 40.0F);
    EXPECT_FLOAT_EQ(box.color.A, 128.0F);
}

TEST_F(MatchAsPluginsReadIt, PadsAndEventsChangeBoostWithinItsRange) {
    // "boost" parks on pad 2 (taken at 0: 90 + 100 is capped), then its amount is set by events.
    play(R"(, "cars": [{"name": "boost", "boost": 90, "path": [{"t": 0, "location": [3584, 0, 17]}]}],
             "events": [{"t": 0.2, "type": "boost", "car": "boost", "amount": 12.5}])");
    // Plays frames until frame k has been played, then reads the first car's boost straight from
    // the host's world, not through the plugin. Because frame only grows, calls must ask for
    // frames in rising order; an earlier k just reads the current value.
    const auto at = [this](std::size_t k) {
        while (frame <= k) texts();
        return host.world().cars().front()->boostAmount();
    };
    EXPECT_FLOAT_EQ(at(0), 100.0F) << "a pad adds its boost, capped at 100";
    // Frame 2 is t = 0.2, when the boost event sets the amount outright, down from 100 to 12.5.
    EXPECT_FLOAT_EQ(at(2), 12.5F);
    // Frame 9 is t = 0.9. The pad taken at 0 is still away, so the car standing on it gains
    // nothing.
    EXPECT_FLOAT_EQ(at(9), 12.5F) << "the pad is away for its respawn";
    // Frame 99 is t = 9.9, still before the pad returns.
    EXPECT_FLOAT_EQ(at(99), 12.5F);
    // Frame 100 is t = 10.0. The pad is back, and the car, never moved, reads 100 again.
    EXPECT_FLOAT_EQ(at(100), 100.0F) << "back after 10 s, a car still on it takes it again";
}

TEST_F(MatchAsPluginsReadIt, AGoalByACarFiresTheHookWithThatCar) {
    // One goal event at t = 0 names team 1 and orange, so frame 0 runs it.
    play(std::string(twoCars) + R"(, "events": [{"t": 0, "type": "goal", "team": 1, "car": "orange"}])");
    texts();
    EXPECT_TRUE(logged("goal by orange"));
    // The goal counts in the match as well as reaching the hook.
    EXPECT_EQ(host.world().match().teamScore(1), 1);
}

// Timeouts run at the first frame whose game time is due, Execute callbacks at the next frame, both
// in the order set and before the frame's events.
TEST_F(MatchAsPluginsReadIt, LaterCallbacksRunAtTheStartOfTheirFrameInTheOrderSet) {
    // The reset event is due at t = 0.3, the same frame as the 0.3 s timeout. The expected list
    // shows the timeout's line coming before the event's.
    play(R"(, "events": [{"t": 0.3, "type": "reset"}])");
    host.executeCommand("probe later 0.3");
    host.executeCommand("probe next");
    // Three callbacks are set before any frame, in this order: a 0.3 s timeout, an Execute
    // callback and a 0 s timeout. The Execute callback, set before the 0 s timeout, runs before it
    // in frame 0, and the 0.3 s timeout waits for frame 3.
    host.executeCommand("probe later 0");
    // The count is taken after the commands, so only what the frames log is compared.
    const std::size_t start = host.console().recentLines().size();
    // Frames 0 to 4 cover t = 0 to 0.4. Each callback logs once and none runs again.
    for (int k = 0; k < 5; ++k) texts();
    EXPECT_EQ(consoleFrom(start),
              (std::vector<std::string>{"execute at 0.000", "timeout 0 at 0.000", "timeout 0.3 at 0.300", "reset"}));
}

// A delay ends when GetSecondsElapsed has risen by it, whatever the clock's start: at 1e7 a float
// steps by whole seconds, and a timeout due on that clock would run at once.
TEST_F(MatchAsPluginsReadIt, ATimeoutCountsTheTimePlayedWhereverTheClockStarts) {
    for (const char* clockStart : {"0", "1000.5", "10000000"}) {
        // Each pass plays again in the same fixture. The previous pass unloaded the probe at its
        // end, so only one copy is loaded.
        play(std::string(R"(, "clock_start": )") + clockStart);
        // Frame 0 is played first, so the timeout is set once the clock has started at the given
        // value.
        texts();
        // Set between frames 0 and 1, the 0.3 s delay comes due at the third frame after it, on
        // every clock start.
        host.executeCommand("probe later 0.3");
        const std::size_t start = host.console().recentLines().size();
        std::vector<std::size_t> linesAfter;
        for (int k = 1; k <= 5; ++k) {
            texts();
            // This is the running count of lines since the timeout was set. The expected 0, 0, 1,
            // 1, 1 means one line at the third frame and none after, so the timeout ran exactly
            // once.
            linesAfter.push_back(consoleFrom(start).size());
        }
        EXPECT_EQ(linesAfter, (std::vector<std::size_t>{0, 0, 1, 1, 1})) << clockStart << ": due at frame 3";
        // Removes the probe before the next pass loads it again. The host and its console stay,
        // which is why start is taken anew each pass.
        host.unloadAll();
    }
}

TEST_F(MatchAsPluginsReadIt, CallbacksNotYetRunLeaveWithThePlugin) {
    play("");
    host.executeCommand("probe later 5");
    host.executeCommand("probe next");
    // One timeout and one Execute callback are pending. No frame is played, so neither has run.
    EXPECT_EQ(host.tasks().size(), 2U);
    // Unloading through the console drops the plugin's pending tasks along with its notifiers.
    host.executeCommand("plugin unload MatchProbe");
    EXPECT_EQ(host.tasks().size(), 0U);
    EXPECT_EQ(host.notifiers().all().size(), 0U) << "its console command leaves with it";
    // Returns false because no command named probe remains to run.
    EXPECT_FALSE(host.executeCommand("probe say x"));
}

// Commands a plugin queues run once its call returns: outside a frame right after, in a frame after
// every drawable; in the order queued; a plugin may unload itself so.
TEST_F(MatchAsPluginsReadIt, QueuedCommandsRunAfterTheCallThatQueuedThem) {
    play("");
    // Start is taken before both commands, so the list holds the output of both.
    std::size_t start = host.console().recentLines().size();
    // The say command that "probe run" queues runs, with its echo line, right after the call
    // returns and before "probe quiet" is run. The quiet say shows no echo line.
    host.executeCommand("probe run outside");
    host.executeCommand("probe quiet");
    EXPECT_EQ(consoleFrom(start),
              (std::vector<std::string>{"> probe say outside", "[probe][say][outside]", "[probe][say][quietly]"}));
    // Registers a drawable that queues a command while it draws.
    host.executeCommand("probe frame");
    // Counted after the registration, so only the frame's lines are compared: the drawable's own
    // line first, then the queued command, run after drawing.
    start = host.console().recentLines().size();
    texts();
    EXPECT_EQ(consoleFrom(start), (std::vector<std::string>{"drawable queued", "> probe say from-drawable",
                                                            "[probe][say][from-drawable]"}));
    // The probe queues its own unload. Once the call returns, it runs and no plugin is left.
    host.executeCommand("probe run unload");
    EXPECT_TRUE(host.plugins().empty());
    // With the probe gone, the next frame draws nothing.
    EXPECT_TRUE(texts().empty());
}

TEST_F(MatchAsPluginsReadIt, ACommandThatQueuesItselfForEverIsStopped) {
    play("");
    // "probe again" queues a command that queues itself on every run. The host stops once more
    // than 1000 commands are queued, logs one error, and that error is the console's last line.
    host.executeCommand("probe again");
    EXPECT_EQ(host.console().errorCount(), 1U);
    EXPECT_NE(testsupport::consoleText(host.console()).back().find("error: queued commands: more than 1000"),
              std::string::npos);
}

TEST_F(MatchAsPluginsReadIt, PluginErrorAndWarningLinesAreNamedAndCounted) {
    play("");
    // One command logs one error and one warning. The host prefixes each with the plugin's name
    // and counts them separately.
    host.executeCommand("probe complain");
    EXPECT_TRUE(logged("error: plugin MatchProbe: it went wrong"));
    EXPECT_TRUE(logged("warning: plugin MatchProbe: it may go wrong"));
    EXPECT_EQ(host.console().errorCount(), 1U);
    EXPECT_EQ(host.console().warningCount(), 1U);
}

TEST_F(MatchAsPluginsReadIt, ValueChangesAreHeardOnlyWhenTheValueChanges) {
    play("");
    const std::size_t start = host.console().recentLines().size();
    // probe_value starts at 1, as the first line shows. Setting 2 from the console fires the
    // change once.
    host.executeCommand("probe_value 2");
    host.executeCommand("probe_value 2");  // the same value: nothing to hear
    // A write by the plugin fires the same notice as a write from the console.
    host.executeCommand("probe set 3");    // the plugin's own text write
    // A text that is not a number is refused and logged as the plugin's error. No change is heard,
    // so exactly three lines follow.
    host.executeCommand("probe set three");
    const auto lines = consoleFrom(start);
    // ASSERT stops the test here on a wrong count, so the lines[] reads below never go past the
    // end.
    ASSERT_EQ(lines.size(), 3U) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "probe_value 1 -> 2");
    EXPECT_EQ(lines[1], "probe_value 2 -> 3");
    EXPECT_EQ(lines[2],
              "error: plugin MatchProbe: setValue 'three' on probe_value refused: expected a number; value kept at 3");
}

TEST_F(MatchAsPluginsReadIt, APluginDropsItsOwnHooksAndDrawables) {
    // The goal is due at t = 0.1, which is frame 1.
    play(R"(, "events": [{"t": 0.1, "type": "goal", "team": 0}])");
    // Run before any frame, so the goal hook is gone by the time the goal event fires.
    host.executeCommand("probe unhook");
    texts();
    // Frames 0 and 1 are played, so the goal at t = 0.1 has run.
    texts();
    EXPECT_FALSE(logged("goal without a car"));
    EXPECT_EQ(host.world().match().teamScore(0), 1) << "the goal itself still counts";
    // Removes the probe's drawables, so the next frame draws no text.
    host.executeCommand("probe hide");
    EXPECT_TRUE(texts().empty());
}

TEST_F(MatchAsPluginsReadIt, ANotifierNeedsAFreeNameOfTheVariablesKind) {
    play("");
    // The double space yields no empty word, and the tab separates words just as a space does.
    host.executeCommand("probe say a  b\tc");
    EXPECT_TRUE(logged("[probe][say][a][b][c]")) << "words split at spaces and tabs";
    host.executeCommand("help");
    // help lists the plugin's command with its plugin name and description.
    EXPECT_TRUE(logged("probe (plugin MatchProbe): drives the probe"));
    struct Case {
        const char* name;
        const char* why;
    };
    // Each name is refused for a different reason: a host command, a console variable, the probe's
    // own command, and a name containing '-', which is outside letters, digits and '_'.
    const Case refused[] = {
        {"help", "the host has a command of that name"},
        {"probe_value", "a console variable has that name"},
        {"probe", "plugin MatchProbe has a command of that name"},
        {"bad-name", "expected a name of 1 to 64 letters, digits and '_'"},
    };
    for (const Case& c : refused) {
        // "probe claim" asks the host to register a notifier under the name. The host logs any
        // refusal as the plugin's error, with its reason.
        host.executeCommand(std::string("probe claim ") + c.name);
        EXPECT_TRUE(
            logged(std::string("error: plugin MatchProbe: registerNotifier '") + c.name + "' refused: " + c.why))
            << c.name;
    }
    // A free name of the right form is accepted, and running it makes the probe log "claimed".
    host.executeCommand("probe claim probe_two");
    host.executeCommand("probe_two");
    EXPECT_TRUE(logged("claimed"));
    // And a variable needs a name no command has, the host's own included: the console would run
    // the command and never reach the variable.
    for (const char* name : {"help", "cvarlist", "probe"}) {
        // Each name is already a command: "help" and "cvarlist" are the host's, "probe" is the
        // probe's.
        host.executeCommand(std::string("probe variable ") + name);
        EXPECT_TRUE(logged(std::string("error: plugin MatchProbe: registerCvar '") + name +
                           "' refused: a console command has that name"))
            << name;
        // The probe's own line reports that the refused name left no variable behind.
        EXPECT_TRUE(logged(std::string("no variable ") + name)) << name;
    }
}

// A plugin's text with line breaks is a console line a line of it, each error line prefixed.
TEST_F(MatchAsPluginsReadIt, LoggedTextWithLineBreaksIsALineEachLine) {
    play("");
    const std::size_t start = host.console().recentLines().size();
    // The expected list holds two plain lines and two error lines, each error line with its own
    // prefix.
    host.executeCommand("probe lines");
    EXPECT_EQ(consoleFrom(start), (std::vector<std::string>{"first", "second", "error: plugin MatchProbe: bad",
                                                            "error: plugin MatchProbe: worse"}));
    // Each error line counts on its own, giving two.
    EXPECT_EQ(host.console().errorCount(), 2U);
}

// The host claimed the call scope as it started: a plugin that declares the SDK's functions itself
// gets no scope to end the host's calls with.
TEST(MatchWrappers, NoOneButTheHostHoldsTheCallScope) {
    // The host took the scope when it started, so a later claim through the SDK returns null.
    EXPECT_EQ(pluginsdk::claimCallScope(), nullptr);
    const std::uint64_t before = pluginsdk::pluginCallEpoch();
    simhost::hostCallScope().begin();
    simhost::hostCallScope().end();
    // One begin and one end of the host's scope raise the epoch by exactly one.
    EXPECT_EQ(pluginsdk::pluginCallEpoch(), before + 1);
}

// The wrappers' own answers where the host has nothing to read: out-of-range teams, a handle to
// something that is not a car, equality of handles.
TEST(MatchWrappers, AnswerEmptyAndOutOfRangeCasesWithoutReadingTheHost) {
    // A bare World with no Host or plugin: the wrappers below are built straight on its match and
    // cars.
    simhost::World world;
    simhost::Car& a = world.addCar("a", Vector{});
    // The cars get ids in the order added, which is why b reads 2 below. b is given team 1.
    simhost::Car& b = world.addCar("b", Vector{}, 1);
    // The scope is opened by hand, since the wrappers are read while it is open. Ending it later
    // makes kept test false.
    simhost::hostCallScope().begin();
    const ServerWrapper server(&world.match());
    // Team indexes outside 0 and 1 read 0.
    EXPECT_EQ(server.GetTeamScore(-1), 0);
    EXPECT_EQ(server.GetTeamScore(2), 0);
    // GetCars lists a first, in the order added, and its handle equals a fresh handle to the same
    // car.
    EXPECT_TRUE(server.GetCars()[0] == CarWrapper(&a)) << "two handles to one car are equal";
    EXPECT_FALSE(CarWrapper(&a) == CarWrapper(&b));
    EXPECT_TRUE(CarWrapper() == CarWrapper());
    EXPECT_EQ(CarWrapper(&b).GetId(), 2);
    // A handle to the ball's actor throws logic_error on a car read, as does an empty handle.
    EXPECT_THROW(CarWrapper(&*world.ball()).GetBoostAmount(), std::logic_error) << "the ball is not a car";
    EXPECT_THROW(CarWrapper().GetTeamNum(), std::logic_error);
    EXPECT_FLOAT_EQ(server.GetBall().GetRadius(), 92.75F);
    simhost::MatchDefinition withoutBall;
    withoutBall.ball.present = false;
    // Rebuilds the same world with no ball. The server handle made earlier then reports no ball.
    world.build(withoutBall);
    EXPECT_FALSE(server.GetBall());
    // kept is made while the scope is open. Once the scope ends it tests false, yet == still
    // compares it with a new handle to the same car.
    const CarWrapper kept(&a);
    simhost::hostCallScope().end();
    EXPECT_FALSE(kept);
    EXPECT_TRUE(kept == CarWrapper(&a)) << "comparing reads nothing, so a kept handle compares too";
}

TEST(CarMotion, VelocityAndRotationFollowThePathSegments) {
    simhost::CarScript car;
    // The path has five points: 100 along +x in the first second, held from 1 to 2, 200 along +y
    // from 2 to 3 where a rotation is first given, then a turn in place to a second rotation at 4.
    car.path = {{0, {0, 0, 0}, {}, {}},
                {1, {100, 0, 0}, {}, {}},
                {2, {100, 0, 0}, {}, {}},
                {3, {100, 200, 0}, Rotator{100, 200, 0}, {}},
                {4, {100, 200, 0}, Rotator{300, 400, 0}, {}}};
    struct Case {
        double t;
        float vx, vy;
        std::int32_t pitch, yaw;
    };
    const Case cases[] = {
        {0.0, 100, 0, 0, 0},      // at a point: the segment that starts there
        {1.0, 0, 0, 0, 0},        // held between 1 and 2: no velocity, still facing +x
        {2.5, 0, 200, 0, 16384},  // turning to +y with its motion
        {3.5, 0, 0, 200, 300},    // between two rotations: turning linearly, rounded
        {4.0, 0, 0, 300, 400},    // the last point: held, no velocity
        {9.0, 0, 0, 300, 400},
    };
    for (const Case& c : cases) {
        // Velocity is a segment's displacement over its time. From 2 to 3, (0, 200, 0) over 1 s
        // gives vy 200; from 0 to 1, 100 over 1 s gives vx 100.
        const Vector v = simhost::velocityAt(car.path, c.t);
        // Rotation takes the whole car script, while velocity takes only the path.
        const Rotator r = simhost::carRotationAt(car, c.t);
        EXPECT_FLOAT_EQ(v.X, c.vx) << "t " << c.t;
        EXPECT_FLOAT_EQ(v.Y, c.vy) << "t " << c.t;
        EXPECT_EQ(r.Pitch, c.pitch) << "t " << c.t;
        // At 3.5, halfway between (100, 200) and (300, 400), pitch and yaw read 200 and 300.
        EXPECT_EQ(r.Yaw, c.yaw) << "t " << c.t;
    }
}

TEST(MatchScenario, BadValuesAreRefusedWithTheirPath) {
    struct Case {
        const char* keys;
        const char* message;
    };
    // Each message gives the file name, the JSON path to the bad value, what was expected and the
    // value found. Large and small numbers are printed in exponent form such as 1e+39.
    const Case cases[] = {
        {R"("cars": [{"name": "a", "team": 2, "path": [{"t": 0, "location": [0,0,0]}]}])",
         "m.json: $.cars[0].team: expected a team: 0 (blue) or 1 (orange), found number 2"},
        {R"("cars": [{"name": "a", "boost": 101, "path": [{"t": 0, "location": [0,0,0]}]}])",
         "m.json: $.cars[0].boost: expected a number from 0 to 100, found number 101"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0], "boost": -1}]}])",
         "m.json: $.cars[0].path[0].boost: expected a number from 0 to 100, found number -1"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0], "rotation": 5}]}])",
         "m.json: $.cars[0].path[0].rotation: expected an array of three numbers [pitch, yaw, roll], found number 5"},
        {R"("pads": [{"location": [0,0,0], "boost": "lots"}])",
         "m.json: $.pads[0].boost: expected a number, found string \"lots\""},
        {R"("ball": {"path": [{"t": 0, "location": [0,0,0], "boost": 3}]})",
         "m.json: $.ball.path[0].boost: no such key (allowed here: t, location)"},
        {R"("ball": {"path": [{"t": 0, "location": [0,0,0]}], "velocity": [1,0,0]})",
         "m.json: $.ball: either a \"path\" or a start state (\"location\", \"velocity\", \"angular_velocity\"), "
         "not both"},
        {R"("ball": {"location": [1e39, 0, 0]})",
         "m.json: $.ball.location[0]: expected a number within a float's range, found number 1e+39"},
        {R"("pads": "full")", "m.json: $.pads: expected \"standard\" or a list of pads, found string \"full\""},
        {R"("local_car": "ghost")",
         "m.json: $.local_car: expected the name of a car in \"cars\", found string \"ghost\""},
        {R"("match": {"kickoff_delay": -1})",
         "m.json: $.match.kickoff_delay: expected a number from 0 to 3600, found number -1"},
        {R"("cars": [{"name": "a", "location": [0,0,17], "kickoff_spot": 5, "controls": []}])",
         "m.json: $.cars[0].kickoff_spot: expected a spot of its team: a whole number from 0 to 4, found number 5"},
        {R"("cars": [{"name": "a", "location": [0,0,17], "controls": [{"t": 0, "steer": 2}]}])",
         "m.json: $.cars[0].controls[0].steer: expected a number from -1 to 1, found number 2"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0]}], "controls": []}])",
         "m.json: $.cars[0]: a car needs exactly one of \"path\" and \"controls\""},
        {R"("cars": [{"name": "a", "controls": []}])", "m.json: $.cars[0]: a car with controls needs a \"location\""},
        {R"("events": [{"t": 0, "type": "ball"}])",
         "m.json: $.events[0]: a ball event needs at least one of \"location\", \"velocity\" and \"angular_velocity\""},
        {R"("ball": null, "events": [{"t": 0, "type": "ball", "velocity": [1,0,0]}])",
         "m.json: $.events[0]: no ball event in a match without a ball (\"ball\" is null)"},
        {R"("events": [{"t": 0, "type": "car", "car": "ghost", "boost": 5}])",
         "m.json: $.events[0].car: expected the name of a car in \"cars\", found string \"ghost\""},
        {R"("events": [{"t": 0, "type": "ball", "rotation": [0,0,0]}])",
         "m.json: $.events[0].rotation: no such key (allowed here: t, type, location, velocity, angular_velocity)"},
        {R"("match": {"score": [1]})",
         "m.json: $.match.score: expected [blue, orange]: two whole numbers of goals from 0, found array [1]"},
        {R"("match": {"seconds_remaining": -5})",
         "m.json: $.match.seconds_remaining: expected a number from 0 to 1e+09, found number -5"},
        // Scalars past their range would read as infinite or mirror the view.
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0]}]}], "camera": {"follow": "a", "fov": 200})",
         "m.json: $.camera.fov: expected a number above 0, at most 179, found number 200"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0]}]}], "camera": {"follow": "a", "distance": 1e300})",
         "m.json: $.camera.distance: expected a number from 0 to 1e+06, found number 1e+300"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0]}]}], "camera": {"follow": "a", "height": -1e300})",
         "m.json: $.camera.height: expected a number from -1e+06 to 1e+06, found number -1e+300"},
        {R"("camera": [{"t": 0, "location": [0,0,0], "look_at": [1,0,0], "fov": 180}])",
         "m.json: $.camera[0].fov: expected a number above 0, at most 179, found number 180"},
        {R"("pads": [{"location": [0,0,0], "radius": 1e300}])",
         "m.json: $.pads[0].radius: expected a number from 0 to 1e+06, found number 1e+300"},
        {R"("pads": [{"location": [0,0,0], "respawn": 1e300}])",
         "m.json: $.pads[0].respawn: expected a number from 0 to 1e+09, found number 1e+300"},
        {R"("clock_start": 1e300)",
         "m.json: $.clock_start: expected a number from -1e+09 to 1e+09, found number 1e+300"},
        {R"("match": {"seconds_remaining": 1e300})",
         "m.json: $.match.seconds_remaining: expected a number from 0 to 1e+09, found number 1e+300"},
        // A path whose points would move a car faster than arithmetic stays finite.
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [0,0,0]}, {"t": 1e-36, "location": [1,0,0]}]}])",
         "m.json: $.cars[0].path[1].location: expected a point at most 1e+08 units a second from the one before (it is "
         "1 units away in 1e-36 s), found array [1,0,0]"},
        {R"("cars": [{"name": "a", "path": [{"t": 0, "location": [-3e38,0,0]}, {"t": 1, "location": [3e38,0,0]}]}])",
         "m.json: $.cars[0].path[1].location: expected a point at most 1e+08 units a second from the one before (it is "
         "6e+38 units away in 1 s), found array [3e+38,0,0]"},
        {R"("ball": {"path": [{"t": 0, "location": [0,0,0]}, {"t": 1e-30, "location": [0,0,100]}]})",
         "m.json: $.ball.path[1].location: expected a point at most 1e+08 units a second from the one before (it is "
         "100 units away in 1e-30 s), found array [0,0,100]"},
        {R"("events": [{"t": 0, "type": "goal"}])", "m.json: $.events[0]: a goal event needs \"team\": 0 or 1"},
        {R"("events": [{"t": 0, "type": "goal", "team": 0, "car": "ghost"}])",
         "m.json: $.events[0].car: expected the name of a car in \"cars\", found string \"ghost\""},
        {R"("events": [{"t": 0, "type": "boost", "car": "ghost", "amount": 5}])",
         "m.json: $.events[0].car: expected the name of a car in \"cars\", found string \"ghost\""},
    };
    for (const Case& c : cases) {
        try {
            // Keys are spliced after a duration of 1 and ", ", so each case's keys carry no
            // leading comma.
            parseScenario(R"({"duration": 1, )" + std::string(c.keys) + "}", "m.json");
            // Reached only when parsing accepts the keys, so an accepted case fails and is
            // reported with its keys.
            ADD_FAILURE() << c.keys << " accepted";
        } catch (const simhost::ScenarioError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

}  // namespace
