// Start-up: a whole `simhost run` process of a one-second scenario against
// Padwatch, and a yardstick process that only loads the plugin module. Both
// are spawned and waited for, so an iteration is the wall time of a process
// from exec to exit; run them interleaved (--benchmark_enable_random_interleaving)
// and compare the two within one run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs the command with its output to /dev/null; false unless it exited with status 0.
bool runQuietly(std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void measure(benchmark::State& state, const std::vector<std::string>& command) {
    for (auto _ : state) {
        if (!runQuietly(command)) {
            state.SkipWithError("the process did not exit with status 0");
            return;
        }
    }
}

void BM_SimhostRunOneSecond(benchmark::State& state) {
    measure(state, {SIMHOST_EXECUTABLE, "run", BENCH_DIR "/one_second.json"});
}
BENCHMARK(BM_SimhostRunOneSecond)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PluginLoadYardstick(benchmark::State& state) { measure(state, {YARDSTICK_EXECUTABLE, PADWATCH_MODULE}); }
BENCHMARK(BM_PluginLoadYardstick)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
