// The testing API's own costs, as a plugin's tests pay them (only pluginsdk/testing.h): a match
// made and Padwatch loaded into it, and a hundred one-second tests in one executable.
#include <benchmark/benchmark.h>

#include "pluginsdk/testing.h"

namespace {

using pluginsdk::testing::Match;
using pluginsdk::testing::MatchBuilder;

// A car that takes the pad at (3584, 0, 73) at about 0.8 s, with Padwatch on and looking at it.
MatchBuilder oneSecondTest() {
    MatchBuilder builder;
    builder.duration(1)
        .cvar("enable", "1")
        .camera(Vector{2384, 0, 300}, Vector{3584, 0, 73})
        .carOnPath("orange", {{0.0, Vector{3584, -1200, 17}}, {1.0, Vector{3584, 0, 17}}}, 1);
    return builder;
}

// Made from the builder, loaded, and gone (every plugin unloaded) again.
void BM_MatchMadeAndPluginLoaded(benchmark::State& state) {
    const MatchBuilder builder = oneSecondTest();
    for (auto _ : state) {
        Match match = builder.start();
        if (!match.load(PADWATCH_MODULE)) {
            state.SkipWithError("Padwatch did not load");
            break;
        }
        benchmark::DoNotOptimize(match.plugins());
    }
}
BENCHMARK(BM_MatchMadeAndPluginLoaded)->Unit(benchmark::kMillisecond);

// A hundred tests, each a match made, Padwatch loaded, one second played at 60 fps (61 frames),
// and its last frame asked for the countdown over the pad.
void BM_HundredOneSecondTests(benchmark::State& state) {
    const MatchBuilder builder = oneSecondTest();
    for (auto _ : state) {
        for (int test = 0; test < 100; ++test) {
            Match match = builder.start();
            if (!match.load(PADWATCH_MODULE) || !match.advanceTo(1.0) ||
                !match.draws().textNear("10", match.project(Vector{3584, 0, 73}), 2.0F)) {
                state.SkipWithError("the test did not draw the countdown over the pad");
                return;
            }
        }
    }
}
BENCHMARK(BM_HundredOneSecondTests)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
