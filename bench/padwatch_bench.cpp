// What the overlay costs a frame, through the real module and host wrappers,
// against the least code that does the same work; and what a headless run of
// a whole match costs the host.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "allocation_counter.h"
#include "canvas/recording_canvas.h"
#include "core/host.h"
#include "game/ball_physics.h"
#include "game/car_path.h"
#include "game/car_physics.h"
#include "run/scenario_run.h"
#include "scenario/scenario_player.h"
#include "scenario/scenario_reader.h"
#include "session/frame.h"
#include "support/hand_frames.h"
#include "support/reference_math.h"

namespace {

using simhost::largePadLocations;

enum class Sink { Null, File };

// A host with Padwatch loaded, `timers` pads running, looked at from high above midfield so every pad is in view.
class Scene {
public:
    Scene(int timers, Sink sink, bool inRange = true) : canvas(simhost::ScreenSize{1920, 1080}) {
        if (sink == Sink::File) {
            log = std::fopen("/tmp/padwatch_bench_console.log", "wb");
            host.console().addSink([this](simhost::LineKind, const std::string& line) {
                std::fwrite(line.data(), 1, line.size(), log);
                std::fputc('\n', log);
            });
        }
        host.loadPlugin(PADWATCH_MODULE);
        host.executeCommand("enable 1");
        host.world().setClock(1.0);
        simhost::Car& car = host.world().addCar("bench", Vector{});
        for (int i = 0; i < timers; ++i) {
            car.moveTo(largePadLocations[i]);
            host.fireEvent(simhost::pickupFunction, &car);
        }
        host.world().setClock(3.0);  // every timer is two seconds in and stays running
        host.world().camera().pose.location = inRange ? Vector{0, 0, 3000} : Vector{0, 0, 12000};
        host.world().camera().pose.rotation = Rotator{-16384, 0, 0};  // straight down
        host.world().camera().pose.fov = 170.0F;
    }
    ~Scene() {
        host.unloadAll();
        if (log) std::fclose(log);
    }
    void frame() { frames.play(canvas); }
    std::size_t drawn() const { return canvas.calls().size(); }
    simhost::Host host;

private:
    simhost::RecordingCanvas canvas;
    testsupport::HandFrames frames{host};
    std::FILE* log = nullptr;
};

void reportFrame(benchmark::State& state, std::size_t allocationsBefore, std::size_t drawn) {
    state.counters["allocs_per_frame"] = benchmark::Counter(
        static_cast<double>(bench::allocationCount() - allocationsBefore) / static_cast<double>(state.iterations()));
    state.counters["drawn"] = static_cast<double>(drawn);
}

void BM_DrawCountdowns(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), state.range(1) == 0 ? Sink::Null : Sink::File);
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) scene.frame();
    reportFrame(state, before, scene.drawn());
}
BENCHMARK(BM_DrawCountdowns)->ArgNames({"timers", "file_sink"})->Args({0, 0})->Args({1, 0})->Args({6, 0})->Args({6, 1});

void BM_DrawCountdownsOutOfRange(benchmark::State& state) {
    Scene scene(6, Sink::Null, false);
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) scene.frame();
    reportFrame(state, before, scene.drawn());
}
BENCHMARK(BM_DrawCountdownsOutOfRange);

void BM_OnPickup(benchmark::State& state) {
    Scene scene(0, Sink::Null);
    simhost::Car& car = *scene.host.world().findCar("bench");
    car.moveTo(state.range(0) == 1 ? largePadLocations[5] : Vector{0, 0, 17});  // the last pad walked, or none
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) scene.host.fireEvent(simhost::pickupFunction, &car);
    state.counters["allocs_per_pickup"] = benchmark::Counter(static_cast<double>(bench::allocationCount() - before) /
                                                             static_cast<double>(state.iterations()));
    state.SetLabel(state.range(0) == 1 ? "hit on pad 5" : "miss");
}
BENCHMARK(BM_OnPickup)->ArgName("hit")->Arg(1)->Arg(0);

// The least code that does a frame's work for six running timers: countdown
// texts, sizes, view tests and the angle lines, written to the same console
// and sink as the plugin's lines.
class Baseline {
public:
    explicit Baseline(Sink sink) {
        if (sink == Sink::File) {
            log = std::fopen("/tmp/padwatch_bench_baseline.log", "wb");
            console.addSink([this](simhost::LineKind, const std::string& line) {
                std::fwrite(line.data(), 1, line.size(), log);
                std::fputc('\n', log);
            });
        }
    }
    ~Baseline() {
        if (log) std::fclose(log);
    }
    void frame(Vector camera, Rotator rotation, float fov, float now, const float* slots, float scale) {
        const Vector f = testsupport::referenceForward(rotation);
        const int cone = static_cast<int>(static_cast<float>(static_cast<double>(fov) * 3.1415 / 180.0));
        for (int i = 0; i < 6; ++i) {
            const float remaining = static_cast<float>(10.9999 - static_cast<double>(now - slots[i]));
            const Vector pad = largePadLocations[i];
            const float dx = camera.X - pad.X, dy = camera.Y - pad.Y, dz = camera.Z - pad.Z;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float size = (distance > 6000.0F ? 0.0F : (6000.0F - distance) / 6000.0F) * scale;
            if (size == 0.0F) continue;
            const Vector t{dx / distance, dy / distance, dz / distance};
            const float angle = std::acos(std::clamp(t.X * f.X + t.Y * f.Y + t.Z * f.Z, -1.0F, 1.0F));
            console.log(std::to_string(angle));
            if (static_cast<double>(cone) >= 3.1415 - static_cast<double>(angle)) {
                benchmark::DoNotOptimize(std::to_string(static_cast<int>(remaining)));
            }
        }
    }

private:
    simhost::Console console;
    std::FILE* log = nullptr;
};

void BM_Baseline(benchmark::State& state) {
    Baseline baseline(state.range(0) == 0 ? Sink::Null : Sink::File);
    const float slots[6] = {1, 1, 1, 1, 1, 1};
    const std::size_t before = bench::allocationCount();
    for (auto _ : state) baseline.frame(Vector{0, 0, 3000}, Rotator{-16384, 0, 0}, 170.0F, 3.0F, slots, 5.0F);
    reportFrame(state, before, 6);
}
BENCHMARK(BM_Baseline)->ArgName("file_sink")->Arg(0)->Arg(1);

// Outputs of this bench process, in a folder of its own.
std::filesystem::path benchFolder() {
    static const std::filesystem::path folder = [] {
        auto made = std::filesystem::temp_directory_path() / ("padwatch_bench_" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        return made;
    }();
    return folder;
}

void BM_FiveMinuteMatch(benchmark::State& state) {
    simhost::RunOptions options;
    options.plugins = {PADWATCH_MODULE};
    options.drawLog = benchFolder() / "draws.jsonl";
    options.consoleLog = benchFolder() / "match_console.log";
    const std::filesystem::path scenario = std::filesystem::path(SCENARIO_DIR) / "five_minute_match.json";
    std::size_t frames = 0;
    for (auto _ : state) {
        std::ostringstream out;
        std::ostringstream err;
        if (simhost::runScenario(scenario, options, out, err) != 0) state.SkipWithError(err.str().c_str());
        frames += 36001;
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FiveMinuteMatch)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reading a scenario of 10 MB: one car's path of about 300,000 points. Reading is linear in the
// file's size: the document is parsed once to check its nesting and once to build it.
void BM_ReadLargeScenario(benchmark::State& state) {
    const auto file = benchFolder() / "large_scenario.json";
    {
        std::string text = R"({"duration": 1, "cars": [{"name": "far", "path": [)";
        for (int i = 0; text.size() < 10'000'000; ++i) {
            text += (i == 0 ? "" : ",") + std::string(R"({"t": )") + std::to_string(i * 0.001) + R"(, "location": [)" +
                    std::to_string(i % 4000) + ", 0, 17]}";
        }
        text += "]}]}";
        std::ofstream(file) << text;
    }
    for (auto _ : state) benchmark::DoNotOptimize(simhost::readScenario(file));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_ReadLargeScenario)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every frame of `scenario` on a host with Padwatch loaded, as a run plays them, without its logs.
void playWithPadwatch(const simhost::Scenario& scenario) {
    simhost::Host host;
    host.loadPlugin(PADWATCH_MODULE);
    simhost::ScenarioPlayer player(host, scenario);
    simhost::RecordingCanvas canvas(scenario.screen);
    for (std::size_t k = 0; k < scenario.frameCount(); ++k) simhost::playFrame(player, k, canvas);
}

// Automatic pickups at their most: 2000 pads that are back at once (respawn 0), all under one
// parked car, so that every frame takes each of them and fires the pickup hook into Padwatch.
// What the host pays per pickup and per call into a plugin's hook.
void BM_AutomaticPickups(benchmark::State& state) {
    simhost::Scenario scenario;
    scenario.duration = 1.0;
    scenario.pads.emplace();
    for (int i = 0; i < 2000; ++i) scenario.pads->push_back(simhost::PadScript{Vector{0, 0, 17}, 208.0F, 0.0F, 100.0F});
    simhost::CarScript car;
    car.name = "parked";
    car.path.push_back(simhost::PathPoint{0.0, Vector{0, 0, 17}, std::nullopt, std::nullopt});
    scenario.cars.push_back(car);
    std::size_t taken = 0;
    for (auto _ : state) {
        playWithPadwatch(scenario);
        taken += 2000 * scenario.frameCount();
    }
    state.counters["pickups_per_s"] = benchmark::Counter(static_cast<double>(taken), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AutomaticPickups)->Unit(benchmark::kMillisecond);

// A minute at 60 fps with `events` hook events spread evenly over it, on a name nobody hooks:
// what the frame loop pays to find and fire due events, with the plugin loaded and drawing.
void BM_EventDispatch(benchmark::State& state) {
    const auto events = static_cast<std::size_t>(state.range(0));
    simhost::Scenario scenario;
    scenario.duration = 60.0;
    for (std::size_t i = 0; i < events; ++i) {
        simhost::ScenarioEvent event;
        event.t = scenario.duration * static_cast<double>(i) / static_cast<double>(events);
        event.type = simhost::EventType::Hook;
        event.functionName = "Function Bench.NobodyHooksThis";
        scenario.events.push_back(std::move(event));
    }
    std::size_t fired = 0;
    for (auto _ : state) {
        playWithPadwatch(scenario);
        fired += events;
    }
    state.counters["events_per_s"] = benchmark::Counter(static_cast<double>(fired), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EventDispatch)
    ->ArgName("events")
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// One tick of a flying, spinning ball among eight cars, each near enough for its hitbox to be tested.
void BM_BallTick(benchmark::State& state) {
    std::vector<simhost::CarHitbox> cars;
    for (int i = 0; i < 8; ++i) {
        cars.push_back(simhost::hitboxOf(Vector{-1400.0F + 400.0F * static_cast<float>(i), 300.0F, 17.0F},
                                         Rotator{0, 4096 * i, 0}, Vector{500.0F, 0.0F, 0.0F}));
    }
    simhost::BallState start;
    start.location = {-2000, -3000, 600};
    start.velocity = {4500, 3000, 900};
    start.spin = {1, 0, 2};
    simhost::BallState ball = start;
    long ticks = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(simhost::tickBall(ball, cars, true));
        if (++ticks % 1200 == 0) ball = start;  // thrown again every ten seconds, before it settles
    }
}
BENCHMARK(BM_BallTick);

// Five minutes at 120 fps: six cars driving end to end across the field, through the ball's way,
// and a ball that is simulated (thrown, hit, scoring and kicked off) or follows a path of the same
// kind; no plugin, so what is measured is the host's own frame.
simhost::Scenario matchWithBall(bool simulated) {
    simhost::Scenario scenario;
    scenario.duration = 300.0;
    scenario.fps = 120.0;
    for (int i = 0; i < 6; ++i) {
        simhost::CarScript car;
        car.name = "car" + std::to_string(i);
        const float x = -1500.0F + 600.0F * static_cast<float>(i);
        for (int p = 0; p <= 150; ++p) {
            const float y = (p + i) % 2 == 0 ? -4000.0F : 4000.0F;
            car.path.push_back(simhost::PathPoint{2.0 * p, Vector{x, y, 17.0F}, std::nullopt, std::nullopt});
        }
        scenario.cars.push_back(car);
    }
    if (simulated) {
        scenario.ball.start.location = {-2000, -3000, 600};
        scenario.ball.start.velocity = {4500, 3000, 900};
    } else {
        for (int p = 0; p <= 150; ++p) {
            const float y = p % 2 == 0 ? -3000.0F : 3000.0F;
            scenario.ball.path.push_back(
                simhost::PathPoint{2.0 * p, Vector{0.0F, y, 300.0F}, std::nullopt, std::nullopt});
        }
    }
    return scenario;
}

// The whole of `scenario` played, frame by frame, in each iteration.
void playWholeMatch(benchmark::State& state, const simhost::Scenario& scenario) {
    for (auto _ : state) {
        simhost::Host host;
        simhost::ScenarioPlayer player(host, scenario);
        simhost::RecordingCanvas canvas(scenario.screen);
        for (std::size_t k = 0; k < scenario.frameCount(); ++k) simhost::playFrame(player, k, canvas);
        benchmark::DoNotOptimize(host.world().match().teamScore(0));
    }
}

void BM_FiveMinuteMatchBall(benchmark::State& state) { playWholeMatch(state, matchWithBall(state.range(0) != 0)); }
BENCHMARK(BM_FiveMinuteMatchBall)->ArgName("simulated")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One tick of a car driven by its inputs: on the floor at full throttle, boosting and steering,
// with a jump, a dodge and an air roll every two seconds.
void BM_CarTick(benchmark::State& state) {
    simhost::CarBody car;
    car.location = {0.0, 0.0, simhost::carRestHeight};
    float boost = 100.0F;
    long ticks = 0;
    for (auto _ : state) {
        const long phase = ticks % 240;
        ControllerInput input;
        input.Throttle = 1.0F;
        input.Steer = phase < 120 ? 0.4F : -0.4F;
        input.ActivateBoost = phase < 60;
        input.Jump = phase == 100 || phase == 130;
        input.Pitch = phase >= 130 && phase < 140 ? -1.0F : 0.0F;
        input.Roll = phase >= 140 && phase < 200 ? 1.0F : 0.0F;
        simhost::tickCar(car, boost, input);
        benchmark::DoNotOptimize(car.location);
        if (++ticks % 2400 == 0) {
            car = simhost::CarBody{};  // back to the centre before the walls matter
            boost = 100.0F;
        }
    }
}
BENCHMARK(BM_CarTick);

// The five minutes of BM_FiveMinuteMatchBall with the ball simulated, its six cars on their paths
// or driven by their inputs: at their top speed without boost round an oval (up the field, a
// U-turn to the right, back down, another to the right), with a jump on each straight, as cars in
// a match drive mostly in the open: what cars with physics cost a whole match.
simhost::Scenario matchWithCars(bool controlled) {
    simhost::Scenario scenario = matchWithBall(true);
    if (!controlled) return scenario;
    constexpr double straight = 2.0;  // seconds
    constexpr double uTurn = 1.45;    // half a full steer's circle at about 1400 uu/s
    for (simhost::CarScript& car : scenario.cars) {
        car.controlled = true;
        car.start = Vector{car.path.front().location.X, -3000.0F, 17.0F};
        car.startRotation = Rotator{0, 16384, 0};
        car.startVelocity = Vector{0.0F, 1410.0F, 0.0F};
        car.path.clear();
        for (double t = 0.0; t < scenario.duration;) {
            simhost::ControlPoint drive{t, ControllerInput{}};
            drive.input.Throttle = 1.0F;
            car.controls.push_back(drive);
            simhost::ControlPoint jump = drive;
            jump.t = t + 0.5;
            jump.input.Jump = true;
            car.controls.push_back(jump);
            simhost::ControlPoint turn = drive;
            turn.t = t + straight;
            turn.input.Steer = 1.0F;
            car.controls.push_back(turn);
            t += straight + uTurn;
        }
    }
    return scenario;
}

void BM_FiveMinuteMatchCars(benchmark::State& state) { playWholeMatch(state, matchWithCars(state.range(0) != 0)); }
BENCHMARK(BM_FiveMinuteMatchCars)->ArgName("controlled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A car's velocity on a path of 216,000 points (a 30-minute recording at 120 a second), asked near
// its start and near its end: the same cost wherever on the path it is asked.
void BM_PathVelocity(benchmark::State& state) {
    std::vector<simhost::PathPoint> path;
    for (int p = 0; p < 216000; ++p) {
        const float y = static_cast<float>(p % 1000);
        path.push_back(simhost::PathPoint{p / 120.0, Vector{0.0F, y, 17.0F}, std::nullopt, std::nullopt});
    }
    const double at = state.range(0) != 0 ? path.back().t - 1.0 : 1.0;
    for (auto _ : state) benchmark::DoNotOptimize(simhost::velocityAt(path, at));
}
BENCHMARK(BM_PathVelocity)->ArgName("late")->Arg(0)->Arg(1);

// A car on a path of 200,000 points (about 28 minutes of a recording at 120 a second), placed at
// every tick of 120 frames a second from t = 0 for `seconds` of game time, with no plugin: a game
// second costs the same however far along the path the frames are, as the path is searched by
// halving.
void BM_LongPathRun(benchmark::State& state) {
    simhost::Scenario scenario;
    scenario.fps = 120.0;
    scenario.duration = static_cast<double>(state.range(0));
    simhost::CarScript car;
    car.name = "recorded";
    for (int p = 0; p < 200000; ++p) {
        car.path.push_back(simhost::PathPoint{p / 120.0, Vector{static_cast<float>(p % 4000), 0.0F, 17.0F},
                                              std::nullopt, std::nullopt});
    }
    scenario.cars.push_back(std::move(car));
    // A second car, written to at the start, coasts from then on: every tick runs and places the
    // recorded car on its path.
    simhost::CarScript parked;
    parked.name = "parked";
    parked.path.push_back(simhost::PathPoint{0.0, Vector{0.0F, 3000.0F, 17.0F}, std::nullopt, std::nullopt});
    scenario.cars.push_back(std::move(parked));
    simhost::ScenarioEvent write;
    write.type = simhost::EventType::CarState;
    write.car = "parked";
    write.velocity = Vector{};
    scenario.events.push_back(write);
    scenario.ball.present = false;
    simhost::RecordingCanvas canvas(scenario.screen);
    for (auto _ : state) {
        // The world copies the path as it is set up: timed apart from the frames.
        state.PauseTiming();
        auto host = std::make_unique<simhost::Host>();
        auto player = std::make_unique<simhost::ScenarioPlayer>(*host, scenario);
        state.ResumeTiming();
        for (std::size_t k = 0; k < scenario.frameCount(); ++k) simhost::playFrame(*player, k, canvas);
        state.PauseTiming();
        player.reset();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["game_seconds_per_s"] = benchmark::Counter(
        static_cast<double>(state.range(0)) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LongPathRun)->ArgName("seconds")->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

// Adds the plugin / baseline ratios to the console report, from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        ratio("BM_DrawCountdowns/timers:6/file_sink:0", "BM_Baseline/file_sink:0", "null sink");
        ratio("BM_DrawCountdowns/timers:6/file_sink:1", "BM_Baseline/file_sink:1", "file sink");
        const auto controlled = find("BM_FiveMinuteMatchCars/controlled:1");
        const auto onPaths = find("BM_FiveMinuteMatchCars/controlled:0");
        if (controlled && onPaths) {
            std::printf("five minutes, six cars driven by their inputs / on paths = %.2f\n", *controlled / *onPaths);
        }
    }

private:
    void ratio(const std::string& plugin, const std::string& baseline, const char* what) {
        const auto p = find(plugin);
        const auto b = find(baseline);
        if (p && b) std::printf("six timers in view, %s: plugin / baseline = %.2f\n", what, *p / *b);
    }
    std::optional<double> find(const std::string& prefix) const {
        for (const auto& [name, time] : times) {
            if (name == prefix || name == prefix + "_median") return time;
        }
        return std::nullopt;
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(benchFolder(), ignored);
    return 0;
}
