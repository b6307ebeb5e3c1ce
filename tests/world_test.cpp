// The simulated match as a whole, played in-process: the ball's path at two
// frame rates, a shot that scores and the kickoff after it, a coasting car and
// the wall that stops it; and what plugins write and ask of it (the state
// writer fixture): writes read back at once, refused and failing writes, the
// pads as things, the local car and the goals.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/car_path.h"
#include "game/car_physics.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "support/padwatch_host.h"

namespace {

using simhost::BallState;
using simhost::Vec3;

struct Played {
    std::unique_ptr<simhost::Host> host = std::make_unique<simhost::Host>();
    simhost::Scenario scenario;
    std::unique_ptr<simhost::ScenarioPlayer> player;
    simhost::RecordingCanvas canvas;
    std::size_t frame = 0;

    explicit Played(const std::string& keys, const char* plugin = nullptr)
        : Played(simhost::parseScenario("{" + keys + "}", "world.json"), plugin) {}
    explicit Played(simhost::Scenario read, const char* plugin = nullptr) : scenario(std::move(read)) {
        player = std::make_unique<simhost::ScenarioPlayer>(*host, scenario);
        canvas = simhost::RecordingCanvas(scenario.screen);
        if (plugin) host->loadPlugin(testsupport::fixtureModule(plugin));
    }
    simhost::World& world() { return host->world(); }
    void next() { simhost::playFrame(*player, frame++, canvas); }
    void playTo(double t) {
        while (frame < scenario.frameCount() && scenario.frameTime(frame) <= t + 1e-9) next();
    }
    // The console lines a command entered now writes in the next frame.
    std::vector<std::string> command(const std::string& line) {
        const std::size_t before = testsupport::consoleText(host->console()).size();
        player->enter(line);
        next();
        const auto lines = testsupport::consoleText(host->console());
        return {lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()};
    }
    bool logged(const std::string& line) const {
        const auto lines = testsupport::consoleText(host->console());
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

bool sameBits(const BallState& a, const BallState& b) {
    return a.location == b.location && a.velocity == b.velocity && a.spin == b.spin;
}

// A ball thrown across the arena: off the floor, a side wall, a corner, the back wall beside a goal,
// and a car driving through its way.
constexpr const char* busyBall = R"("duration": 6, "ball": {"location": [-2000, -3000, 600],
    "velocity": [4500, 3000, 900], "angular_velocity": [1, 0, 2]},
    "cars": [{"name": "blocker", "path": [{"t": 0, "location": [2500, -1500, 17]}, {"t": 2, "location": [2500, 1500, 17]}]}])";

TEST(SimulatedMatch, TheBallsPathIsTheSameToTheBitAtEveryFrameRate) {
    Played slow(std::string(busyBall) + R"(, "fps": 30)");
    Played fast(std::string(busyBall) + R"(, "fps": 120)");
    std::set<std::pair<bool, bool>> headings;  // the signs of the velocity's x and y
    for (std::size_t k = 0; k < slow.scenario.frameCount(); ++k) {
        // Fast frame 4k is at slow frame k's time.
        slow.next();
        fast.next();
        const BallState& a = slow.world().ball()->simulation();
        ASSERT_TRUE(sameBits(a, fast.world().ball()->simulation())) << "at t = " << slow.scenario.frameTime(k);
        headings.insert({a.velocity.x > 0, a.velocity.y > 0});
        for (int i = 0; i < 3 && fast.frame < fast.scenario.frameCount(); ++i) fast.next();
    }
    // It did meet walls: it headed into at least three quarters of the compass.
    EXPECT_GE(headings.size(), 3U);
}

// Blue drives into a ball that waits before the orange goal, at the height of its hitbox's centre.
constexpr const char* shot = R"("duration": 6, "fps": 60, "match": {"kickoff_delay": 1},
    "ball": {"location": [0, 4000, 92.75]},
    "cars": [{"name": "blue", "path": [{"t": 0, "location": [0, 3600, 72], "rotation": [0, 16384, 0]},
                                       {"t": 0.5, "location": [0, 4300, 72]}]}])";

TEST(SimulatedMatch, AShotScoresForTheAttackersWithItsToucherAndTheKickoffFollows) {
    Played match(shot, "match_probe");
    double scoredAt = -1.0;
    for (; match.frame < match.scenario.frameCount() && scoredAt < 0;) {
        match.next();
        if (match.world().match().teamScore(0) == 1) scoredAt = match.scenario.frameTime(match.frame - 1);
    }
    ASSERT_GT(scoredAt, 0.0) << "no goal";
    EXPECT_EQ(match.world().match().teamScore(1), 0);
    EXPECT_TRUE(match.logged("goal by blue"));
    EXPECT_GT(match.world().ball()->location().Y, simhost::arenaHalfLength + simhost::ballRadius);
    EXPECT_FALSE(match.logged("reset"));
    // Out of play in the goal: no second goal, then the kickoff a second later, the ball back at rest.
    match.playTo(scoredAt + 0.99);
    EXPECT_EQ(match.world().match().teamScore(0), 1);
    EXPECT_FALSE(match.logged("reset"));
    match.playTo(scoredAt + 1.02);
    EXPECT_TRUE(match.logged("reset"));
    EXPECT_EQ(match.world().lastToucher(), nullptr);
    const BallState& ball = match.world().ball()->simulation();
    EXPECT_EQ(ball.location, (Vec3{0, 0, simhost::ballRadius}));
    EXPECT_EQ(ball.velocity, Vec3{});
}

TEST(SimulatedMatch, AGoalWithoutAToucherHasNoCaller) {
    Played match(R"("duration": 2, "ball": {"location": [0, -4500, 300], "velocity": [0, -3000, 0]})", "match_probe");
    match.playTo(2);
    EXPECT_EQ(match.world().match().teamScore(1), 1);
    EXPECT_TRUE(match.logged("goal without a car"));
}

TEST(SimulatedMatch, ACarTakenOffItsPathCoastsSlowingAndAWallStopsIt) {
    Played match(R"("duration": 2, "cars": [{"name": "c", "path": [{"t": 0, "location": [3000, 0, 17]},
        {"t": 2, "location": [3000, 2000, 17]}]}], "events": [{"t": 0, "type": "car", "car": "c", "velocity": [3000, 0, 0]}])");
    match.playTo(0.2);
    const simhost::Car& car = *match.world().findCar("c");
    // 525 uu/s² off its speed, along x only: its path no longer moves it.
    EXPECT_NEAR(car.velocity().X, 3000 - simhost::coastingDeceleration * 0.2, 1.0);
    EXPECT_EQ(car.velocity().Y, 0.0F);
    match.playTo(1.0);
    EXPECT_EQ(car.location().X, simhost::arenaHalfWidth);
    EXPECT_EQ(car.velocity().X, 0.0F);
    EXPECT_EQ(car.location().Y, 0.0F);
}

// A car put beside the ball by a write is not a car that drove there: the ball is not struck.
TEST(SimulatedMatch, ACarPutBesideTheBallDoesNotStrikeIt) {
    Played match(R"("duration": 1, "cars": [{"name": "c", "path": [{"t": 0, "location": [0, -3000, 17],
        "rotation": [0, 16384, 0]}]}], "events": [{"t": 0.5, "type": "car", "car": "c", "location": [0, -150, 17]}])");
    match.playTo(1);
    EXPECT_LT(length(match.world().ball()->simulation().velocity), 50.0);
}

// The ball written deep into a goal's back wall is back in that goal: the other team scores.
TEST(SimulatedMatch, ABallPutFarBeyondAGoalScoresForTheTeamAttackingThatGoal) {
    Played match(R"("duration": 1, "events": [{"t": 0.1, "type": "ball", "location": [0, -3e38, 300]}])");
    match.playTo(1);
    EXPECT_EQ(match.world().match().teamScore(1), 1);
    EXPECT_EQ(match.world().match().teamScore(0), 0);
}

// A scenario's variable value is the variable's exactly as the file holds it: spaces, quotes and all.
TEST(ScenarioCvars, AValueIsTheVariablesExactlyAsTheFileHoldsIt) {
    for (const std::string value : {"  a b  ", "", R"(say "hi" \ ok)", "\"quoted\""}) {
        Played match(R"("duration": 0, "cvars": {"words": )" + nlohmann::json(value).dump() + "}", "reads_values");
        match.player->applyCvars();
        match.next();
        std::vector<std::string> texts;
        for (const simhost::DrawCall& call : match.canvas.calls()) texts.push_back(call.text);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "0|" + value), texts.end())
            << value << ": " << ::testing::PrintToString(texts);
    }
}

// A follow camera follows the car, not the path a write took it off: behind it along the way it
// coasts, and still behind it once it stands.
TEST(SimulatedMatch, AFollowCameraFollowsACarTakenOffItsPath) {
    Played match(R"("duration": 3, "camera": {"follow": "c"}, "cars": [{"name": "c", "path": [
        {"t": 0, "location": [0, 0, 17]}, {"t": 3, "location": [0, 3000, 17]}]}],
        "events": [{"t": 0.5, "type": "car", "car": "c", "velocity": [1000, 0, 0]}])");
    for (const double t : {1.0, 2.9}) {
        match.playTo(t);
        const Vector car = match.world().findCar("c")->location();
        const Vector camera = match.world().camera().pose.location;
        EXPECT_NEAR(camera.X, car.X - simhost::followCameraDistance, 0.01) << t;
        EXPECT_NEAR(camera.Y, car.Y, 0.01) << t;
        EXPECT_NEAR(camera.Z, car.Z + simhost::followCameraHeight, 0.01) << t;
    }
    EXPECT_EQ(match.world().findCar("c")->velocity().X, 0.0F) << "it stands by the end";
}

// A ball at rest inside a goal is not a settled ball: it scores with no car in the match as with one.
TEST(SimulatedMatch, ABallAtRestInAGoalScoresWithOrWithoutCars) {
    for (const char* cars : {"", R"(, "cars": [{"name": "far", "path": [{"t": 0, "location": [3000, 3000, 17]}]}])"}) {
        Played match(
            std::string(R"("duration": 1, "events": [{"t": 0.1, "type": "ball", "location": [0, 5400, 92.75]}])") +
            cars);
        match.playTo(1);
        EXPECT_EQ(match.world().match().teamScore(0), 1) << cars;
    }
}

// A ball written into the back wall around a goal, or behind it beside or above the goal, leaves
// toward the field: never through the goal's roof or sides, so it does not score.
TEST(SimulatedMatch, ABallWrittenIntoTheWallAroundAGoalLeavesTowardTheField) {
    for (const char* at : {"[0, 5900, 700]", "[950, 5500, 100]", "[0, 7000, 1000]", "[2000, 8000, 100]",
                           "[-950, -5500, 100]", "[0, -5900, 700]"}) {
        Played match(std::string(R"("duration": 2, "events": [{"t": 0.1, "type": "ball", "location": )") + at + "}]");
        match.playTo(2);
        const simhost::Vec3 ball = match.world().ball()->simulation().location;
        EXPECT_EQ(match.world().match().teamScore(0) + match.world().match().teamScore(1), 0) << at;
        EXPECT_LE(std::fabs(ball.y), simhost::arenaHalfLength - simhost::ballRadius + 1e-6) << at;
        EXPECT_TRUE(std::isfinite(ball.x) && std::isfinite(ball.y) && std::isfinite(ball.z)) << at;
    }
}

// A car that drives into the ball (its front face 72.88 ahead of it, the ball touching it by the
// first tick) strikes it at its speed from the first tick on.
TEST(SimulatedMatch, ACarStrikesTheBallAtItsSpeedFromTheFirstTick) {
    Played match(R"("duration": 1, "fps": 120, "ball": {"location": [170, 0, 92.75]},
        "cars": [{"name": "c", "path": [{"t": 0, "location": [0, 0, 72]}, {"t": 1, "location": [1200, 0, 72]}]}])");
    match.next();  // frame 0: the start
    match.next();  // tick 1
    EXPECT_NEAR(match.world().ball()->simulation().velocity.x, 1200 * (1 + simhost::ballRestitution), 1.0);
}

// A car turning between two path points turns the shorter way, across the half turn.
// A second scenario played on the same host from time 0 (a check's load cycles do it): its car on
// a path is where its path puts it, moving along it, from its first frame, like the first one's.
TEST(SimulatedMatch, ACarOnAPathAddedAtTheTimeLastPlacedIsPlacedToo) {
    const simhost::Scenario scenario = simhost::parseScenario(
        R"({"duration": 1, "cars": [{"name": "a", "path": [{"t": 0, "location": [0, 0, 17]},
                                                           {"t": 1, "location": [0, 1000, 17]}]}]})",
        "again.json");
    simhost::Host host;
    simhost::RecordingCanvas canvas(scenario.screen);
    for (int played = 0; played < 2; ++played) {
        simhost::ScenarioPlayer player(host, scenario);
        simhost::playFrame(player, 0, canvas);
        const simhost::Car& car = *host.world().cars().back();
        EXPECT_EQ(car.velocity().Y, 1000.0F) << "player " << played;
        EXPECT_EQ(car.rotation().Yaw, 16384) << "player " << played;
    }
}

TEST(SimulatedMatch, ACarTurnsTheShorterWayBetweenItsPoints) {
    simhost::CarScript car;
    car.path = {simhost::PathPoint{0, {}, Rotator{0, 32700, 0}, std::nullopt},
                simhost::PathPoint{1, {}, Rotator{0, -32700, 0}, std::nullopt}};
    const std::int32_t halfway = simhost::carRotationAt(car, 0.5).Yaw;
    EXPECT_EQ(std::abs(halfway), 32768);
    EXPECT_EQ(simhost::carRotationAt(car, 0.25).Yaw, 32734);
    car.path[1].rotation = Rotator{0, 16384, 0};  // less than a half turn: as linear as ever
    EXPECT_EQ(simhost::carRotationAt(car, 0.5).Yaw, 24542);
}

TEST(SimulatedMatch, AScriptedBallThatIsSetIsSimulatedFromThenOn) {
    Played match(
        R"("duration": 2, "ball": {"path": [{"t": 0, "location": [0, 0, 500]}, {"t": 2, "location": [1000, 0, 500]}]},
        "events": [{"t": 1, "type": "ball", "velocity": [0, 0, 0]}])");
    match.playTo(0.5);
    EXPECT_EQ(match.world().ball()->location().X, 250.0F);
    EXPECT_FALSE(match.world().ball()->simulated());
    match.playTo(1.5);
    EXPECT_TRUE(match.world().ball()->simulated());
    // Held where the event found it, falling under gravity instead of following the path.
    EXPECT_EQ(match.world().ball()->location().X, 500.0F);
    EXPECT_LT(match.world().ball()->location().Z, 500.0F - 0.5 * simhost::ballGravity * 0.5 * 0.5 * 0.9);
}

// Two cars driven by their inputs at a ball between them, from kickoff spots: full throttle and
// boost, then blue jumps and dodges forward, orange steers into a handbrake slide.
constexpr const char* drivenCars = R"("duration": 3, "ball": {"location": [0, 0, 92.75]}, "local_car": "blue",
    "cars": [{"name": "blue", "location": [-2048, -2560, 17], "rotation": [0, 9339, 0], "controls": [
                {"t": 0, "throttle": 1, "boost": true}, {"t": 0.8, "jump": true}, {"t": 0.9, "jump": false},
                {"t": 0.95, "jump": true, "pitch": -1}, {"t": 1.1, "jump": false, "pitch": 0}, {"t": 2.5, "steer": 0.5}]},
             {"name": "orange", "team": 1, "location": [2048, 2560, 17], "rotation": [0, -23429, 0], "controls": [
                {"t": 0, "throttle": 1, "boost": true}, {"t": 2.2, "steer": -1, "handbrake": true}]}])";

bool sameBits(const simhost::CarBody& a, const simhost::CarBody& b) {
    for (int i = 0; i < 4; ++i) {
        if (a.orientation[i] != b.orientation[i]) return false;
    }
    return a.location == b.location && a.velocity == b.velocity && a.spin == b.spin && a.onGround == b.onGround;
}

TEST(DrivenCars, CarsDrivenByTheirInputsAndTheBallTheyHitAreTheSameToTheBitAtEveryFrameRate) {
    Played slow(std::string(drivenCars) + R"(, "fps": 30)", "match_probe");
    Played fast(std::string(drivenCars) + R"(, "fps": 120)");
    bool flew = false;
    for (std::size_t k = 0; k < slow.scenario.frameCount(); ++k) {
        slow.next();
        fast.next();
        for (const char* name : {"blue", "orange"}) {
            const simhost::CarBody& a = *slow.world().findCar(name)->body();
            ASSERT_TRUE(sameBits(a, *fast.world().findCar(name)->body()))
                << name << " at t = " << slow.scenario.frameTime(k);
            flew = flew || !a.onGround;
        }
        ASSERT_TRUE(sameBits(slow.world().ball()->simulation(), fast.world().ball()->simulation()))
            << "at t = " << slow.scenario.frameTime(k);
        for (int i = 0; i < 3 && fast.frame < fast.scenario.frameCount(); ++i) fast.next();
    }
    EXPECT_TRUE(flew) << "blue's jump left the floor";
    ASSERT_NE(slow.world().lastToucher(), nullptr) << "nobody reached the ball";
    EXPECT_TRUE(slow.logged("touch by " + slow.world().lastToucher()->name() + " (the ball's last toucher " +
                            slow.world().lastToucher()->name() + " at " +
                            fmt::format("{:.4f}", slow.world().ball()->lastTouchTime()) + ")"));
}

TEST(DrivenCars, ATouchFiresItsHookOnceWithTheCarAndTheBallNamesItsLastToucher) {
    Played match(shot, "match_probe");
    match.playTo(1.0);
    const auto lines = testsupport::consoleText(match.host->console());
    std::vector<std::string> touches;
    std::copy_if(lines.begin(), lines.end(), std::back_inserter(touches),
                 [](const std::string& line) { return line.starts_with("touch by"); });
    ASSERT_EQ(touches.size(), 1U) << "a car driving through the ball touches it once";
    // The hitbox's nose, 72.88 ahead of the car driving 1400 uu/s from 3600, meets the ball's
    // surface at 4000 − 92.75 after 0.1674 s: at tick 21, 0.1750 s.
    EXPECT_EQ(touches[0], "touch by blue (the ball's last toucher blue at 0.1750)");
}

TEST(DrivenCars, AWriteToACarDrivenByItsInputsIsItsStateAndItDrivesOnFromIt) {
    Played match(
        R"("duration": 2, "cars": [{"name": "c", "location": [0, 0, 17], "controls": [{"t": 0, "throttle": 1}]}],
        "events": [{"t": 1, "type": "car", "car": "c", "location": [-3000, 1000, 17], "velocity": [0, 0, 0]}])");
    match.playTo(1.0);
    const simhost::Car& car = *match.world().findCar("c");
    EXPECT_EQ(car.location().X, -3000.0F);
    EXPECT_EQ(car.velocity().X, 0.0F);
    EXPECT_FALSE(car.coasting());
    match.playTo(1.5);
    EXPECT_NEAR(car.location().Y, 1000.0F, 1e-3) << "on from where it was put, along its heading";
    EXPECT_GT(car.velocity().X, 500.0F) << "its throttle drives it again";
}

TEST(DrivenCars, APluginsInputDrivesTheCarAndANaNOneIsRefused) {
    Played match(R"("duration": 2, "local_car": "c", "cars": [{"name": "c", "location": [0, 0, 17], "controls": []}])",
                 "match_probe");
    EXPECT_EQ(match.command("probe drive 5"), std::vector<std::string>{"throttle 1"}) << "clamped to 1";
    match.playTo(1.0);
    EXPECT_GT(match.world().findCar("c")->velocity().X, 500.0F);
    const auto refused = match.command("probe drive nan");
    ASSERT_EQ(refused.size(), 2U);
    EXPECT_EQ(refused[0].rfind("error: plugin MatchProbe: CarWrapper::SetInput refused (throttle nan", 0), 0U)
        << refused[0];
    EXPECT_EQ(refused[1], "throttle 1") << "the input before it holds";
}

// Three blue cars and two orange ones at full throttle from a match that starts with a kickoff;
// the third blue car asks for the last spot.
constexpr const char* kickoff = R"("duration": 4, "fps": 30, "match": {"kickoff_at_start": true},
    "cars": [{"name": "b1", "location": [0, 0, 17], "controls": [{"t": 0, "throttle": 1}]},
             {"name": "b2", "location": [0, 0, 17], "controls": [{"t": 0, "throttle": 1}]},
             {"name": "b3", "location": [0, 0, 17], "kickoff_spot": 4, "controls": [{"t": 0, "throttle": 1}]},
             {"name": "o1", "team": 1, "location": [0, 0, 17], "controls": [{"t": 0, "throttle": 1}]},
             {"name": "o2", "team": 1, "location": [0, 0, 17], "controls": [{"t": 0, "throttle": 1}]}])";

TEST(Kickoffs, CarsWaitOnTheirSpotsFacingTheBallThroughTheCountdownThenDrive) {
    Played match(kickoff, "match_probe");
    match.next();
    EXPECT_TRUE(match.logged("reset"));
    EXPECT_TRUE(match.logged("countdown runs 3.00"));
    struct Spot {
        const char* car;
        Vector at;
    };
    for (const Spot& s : {Spot{"b1", {-2048, -2560, 17}}, Spot{"b2", {2048, -2560, 17}}, Spot{"b3", {0, -4608, 17}},
                          Spot{"o1", {2048, 2560, 17}}, Spot{"o2", {-2048, 2560, 17}}}) {
        const simhost::Car& car = *match.world().findCar(s.car);
        EXPECT_EQ(car.location().X, s.at.X) << s.car;
        EXPECT_EQ(car.location().Y, s.at.Y) << s.car;
        EXPECT_EQ(car.location().Z, s.at.Z) << s.car;
        EXPECT_EQ(car.boostAmount(), 33.0F) << s.car;
        // Facing the centre: its nose's direction is the way to the ball.
        const simhost::Axes axes = simhost::axesOf(*car.body());
        EXPECT_NEAR(axes.forward.x * -s.at.Y - axes.forward.y * -s.at.X, 0.0, 1e-6 * 4608) << s.car;
        EXPECT_GT(axes.forward.x * -s.at.X + axes.forward.y * -s.at.Y, 0.0) << s.car;
    }
    EXPECT_EQ(match.command("probe spots 1")[0],
              "(2048, 2560, 17)(-2048, 2560, 17)(256, 3840, 17)(-256, 3840, 17)(0, 4608, 17)");
    EXPECT_EQ(match.command("probe spots 2")[0], "no spots");
    match.playTo(2.9);
    EXPECT_EQ(match.world().findCar("b1")->location().X, -2048.0F) << "its throttle waits";
    EXPECT_TRUE(match.world().match().inCountdown());
    EXPECT_NEAR(match.world().match().countdownSeconds(), 0.1, 1e-3);
    EXPECT_FALSE(match.logged("round starts"));
    match.playTo(3.0);
    EXPECT_TRUE(match.logged("round starts"));
    EXPECT_FALSE(match.world().match().inCountdown());
    EXPECT_EQ(match.world().match().countdownSeconds(), 0.0F);
    match.playTo(3.5);
    EXPECT_GT(simhost::length(Vec3::of(match.world().findCar("b1")->velocity())), 500.0) << "then it drives";
}

TEST(Kickoffs, ACarWithoutASpotTakesTheFirstOneNoCarNamedAndOneJoiningWaitsToo) {
    Played match(R"("duration": 1, "match": {"kickoff_at_start": true},
        "cars": [{"name": "named", "location": [0, 0, 17], "kickoff_spot": 0, "controls": []},
                 {"name": "other", "location": [0, 0, 17], "controls": []}])");
    simhost::CarScript late;
    late.name = "late";
    late.controlled = true;
    match.world().addCar(late);
    match.next();
    EXPECT_EQ(match.world().findCar("named")->location().X, -2048.0F);
    EXPECT_EQ(match.world().findCar("other")->location().X, 2048.0F) << "spot 1: spot 0 is named";
    EXPECT_EQ(match.world().findCar("late")->location().Y, -3840.0F) << "the next free one, spot 2";
}

TEST(Kickoffs, AGoalsKickoffPutsTheCarsBackOnTheirSpots) {
    Played match(R"("duration": 5, "fps": 60, "match": {"kickoff_delay": 0.5},
        "ball": {"location": [0, 5200, 92.75], "velocity": [0, 500, 0]},
        "cars": [{"name": "c", "location": [1000, 1000, 17], "controls": [{"t": 0, "throttle": 1, "steer": 1}]}])",
                 "match_probe");
    match.playTo(1.0);
    EXPECT_TRUE(match.logged("goal without a car"));
    EXPECT_TRUE(match.logged("countdown runs 3.00"));
    const simhost::Car& car = *match.world().findCar("c");
    EXPECT_EQ(car.location().X, -2048.0F);
    EXPECT_EQ(car.location().Y, -2560.0F);
    EXPECT_EQ(match.world().ball()->location().Y, 0.0F);
    EXPECT_FALSE(match.logged("round starts"));
    match.playTo(4.0);
    EXPECT_TRUE(match.logged("round starts"));
}

TEST(StateWrites, AWriteReadsBackAtOnceCappedWhereTheHeaderSays) {
    Played match(R"("duration": 5, "cars": [{"name": "c", "path": [{"t": 0, "location": [0, -2000, 17]}]}])",
                 "state_writer");
    EXPECT_EQ(match.command("writer ball 100 200 300 10000 0 0"),
              (std::vector<std::string>{"ball at (100, 200, 300) moving (6000, 0, 0)"}));
    EXPECT_EQ(match.command("writer spin 0 0 60"), (std::vector<std::string>{"ball spins (0, 0, 6)"}));
    EXPECT_EQ(match.command("writer boost c 250"), (std::vector<std::string>{"c boost 100.000000"}));
    EXPECT_EQ(match.command("writer car c 0 500 0"), (std::vector<std::string>{"c moving (0, 500, 0)"}));
    EXPECT_TRUE(match.world().findCar("c")->coasting());
}

TEST(StateWrites, WritesThatCannotBeMadeChangeNothing) {
    Played match(R"("duration": 5)", "state_writer");
    match.command("writer ball 0 0 400 0 0 0");
    const std::size_t errors = match.host->console().errorCount();
    const auto said = match.command("writer nan");
    EXPECT_EQ(match.host->console().errorCount(), errors + 2);
    EXPECT_TRUE(match.logged(
        "error: plugin StateWriter: BallWrapper::SetLocation refused (nan, 0, 0): every component must be a finite "
        "number"));
    EXPECT_TRUE(match.logged(
        "error: plugin StateWriter: BallWrapper::SetVelocity refused (0, inf, 0): every component must be a finite "
        "number"));
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back().rfind("ball still at (0, 0, 39", 0), 0U) << said.back();  // fallen a tick, no more
    // Off the host's thread: the handle throws and the ball stays.
    const auto threaded = match.command("writer thread");
    ASSERT_EQ(threaded.size(), 1U);
    EXPECT_EQ(threaded[0].find("from another thread: BallWrapper used off its thread"), 0U) << threaded[0];
    // Kept past its call: tests false, and a write through it throws.
    match.command("writer keep");
    EXPECT_TRUE(match.logged("kept ball tests false"));
    EXPECT_TRUE(match.logged("kept ball: BallWrapper used after its call"));
    EXPECT_LT(match.world().ball()->location().Z, 900.0F);
}

TEST(StateWrites, ThePadsAreAskedInTheArenasOrder) {
    Played match(
        R"("duration": 10, "pads": "standard", "cars": [{"name": "c", "path": [{"t": 0, "location": [0, -4240, 17]}]}])",
        "state_writer");
    match.next();
    const auto lines = match.command("writer pads");
    ASSERT_EQ(lines.size(), 35U);
    EXPECT_EQ(lines[0], "pads 34");
    EXPECT_EQ(lines[1], "pad 0 at (3072, 4096, 73) radius 208 boost 100 available 0");
    // The first small pad, under the car since frame 0 and taken then: away for 4 s from then.
    EXPECT_EQ(lines[7].rfind("pad 6 at (0, -4240, 70) radius 144 boost 12 away 3.9", 0), 0U) << lines[7];
    EXPECT_EQ(lines[34], "pad 33 at (0, 4240, 70) radius 144 boost 12 available 0");
    match.command("writer keep");
    EXPECT_TRUE(match.logged("kept pad tests false"));
}

TEST(StateWrites, TheLocalCarAndTheGoals) {
    const char* cars = R"("duration": 1, "cars": [{"name": "a", "path": [{"t": 0, "location": [0, 0, 17]}]},
        {"name": "b", "path": [{"t": 0, "location": [500, 0, 17]}]}])";
    struct Case {
        std::string keys;
        const char* said;
    };
    const Case cases[] = {
        {cars, "no local car"},
        {std::string(cars) + R"(, "camera": {"follow": "b"})", "local car b"},
        {std::string(cars) + R"(, "camera": {"follow": "b"}, "local_car": "a")", "local car a"},
    };
    for (const Case& c : cases) {
        Played match(c.keys, "state_writer");
        EXPECT_EQ(match.command("writer local"), (std::vector<std::string>{c.said})) << c.keys;
    }
    Played match(cars, "state_writer");
    EXPECT_EQ(match.command("writer goals"),
              (std::vector<std::string>{"goal 0 at (0, -5120, 321.388)", "goal 1 at (0, 5120, 321.388)",
                                        "goal 7 at (0, 0, 0)"}));
}

// Each value's bits, in hexadecimal.
void appendBits(std::string& trace, std::initializer_list<double> values) {
    for (const double value : values) {
        char bits[24];
        std::snprintf(bits, sizeof bits, " %016llx",
                      static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(value)));
        trace += bits;
    }
}

// The ball and every car driven by its inputs, frame by frame, as the bits of their doubles: the
// trace kept beside a scenario, which this build and every other (the Windows build under Wine)
// must give to the bit. PADWATCH_WRITE_TRACES=1 writes the traces anew.
std::string traceOf(Played& match, const std::function<void(const BallState&)>& eachFrame = {}) {
    std::string trace;
    for (std::size_t k = 0; k < match.scenario.frameCount(); ++k) {
        match.next();
        const BallState& ball = match.world().ball()->simulation();
        if (eachFrame) eachFrame(ball);
        trace += std::to_string(k);
        appendBits(trace, {ball.location.x, ball.location.y, ball.location.z, ball.velocity.x, ball.velocity.y,
                           ball.velocity.z, ball.spin.x, ball.spin.y, ball.spin.z});
        for (const auto& car : match.world().cars()) {
            const simhost::CarBody* body = car->body();
            if (body == nullptr) continue;
            appendBits(trace, {body->location.x, body->location.y, body->location.z, body->velocity.x, body->velocity.y,
                               body->velocity.z, body->spin.x, body->spin.y, body->spin.z, body->orientation[0],
                               body->orientation[1], body->orientation[2], body->orientation[3]});
        }
        trace += "\n";
    }
    return trace;
}

void expectTrace(const std::string& trace, const std::filesystem::path& expected) {
    if (std::getenv("PADWATCH_WRITE_TRACES")) std::ofstream(expected, std::ios::binary) << trace;
    std::ifstream in(expected, std::ios::binary);
    const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(held.empty()) << expected << " is missing";
    EXPECT_TRUE(held == trace) << "the match left the trace in " << expected;
}

const std::filesystem::path traceFolder = std::filesystem::path(TEST_DATA_DIR) / "world";

// A match with bounces, wall and corner hits, a car's hit and a goal.
TEST(SimulatedMatch, TheBallIsTheSameToTheBitOnEveryBuild) {
    Played match(simhost::readScenario(traceFolder / "ball_trace.json"));
    std::set<std::pair<bool, bool>> headings;
    const std::string trace = traceOf(match, [&](const BallState& ball) {
        headings.insert({ball.velocity.x > 0, ball.velocity.y > 0});
    });
    EXPECT_GE(headings.size(), 3U) << "the ball met no walls";
    EXPECT_EQ(match.world().match().teamScore(0), 1) << "the striker did not score";
    expectTrace(trace, traceFolder / "ball_trace.txt");
}

// Two cars from kickoff spots at the ball, with boost, a jump, a dodge, an air roll, a slide and a
// reverse.
TEST(DrivenCars, CarsDrivenByTheirInputsAreTheSameToTheBitOnEveryBuild) {
    Played match(simhost::readScenario(traceFolder / "car_trace.json"));
    const std::string trace = traceOf(match);
    EXPECT_NE(match.world().lastToucher(), nullptr) << "no car reached the ball";
    expectTrace(trace, traceFolder / "car_trace.txt");
}

}  // namespace
