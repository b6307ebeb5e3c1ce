// Whole simhost processes, each spawned and waited for, so an iteration is the
// wall time of a process from exec to exit:
// - start-up: `simhost run` of a one-second scenario against Padwatch, and a
//   yardstick process that only loads the plugin module; run them interleaved
//   (--benchmark_enable_random_interleaving) and compare the two within one run;
// - a suite: `simhost test` of 200 one-second scenarios against Padwatch, each
//   drawing a countdown, two at a time.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// A folder of the benchmark's own, removed when it ends.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "simhost_suite_bench.XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
    }
    ~ScratchFolder() {
        std::error_code error;
        if (!path.empty()) std::filesystem::remove_all(path, error);
    }
};

// 200 cases, made once: a car drives onto a pad in view, and Padwatch counts it down.
std::string suiteFolder() {
    static const ScratchFolder scratch;
    static const std::string folder = [] {
        if (scratch.path.empty()) return std::string();
        const auto& made = scratch.path;
        for (int i = 0; i < 200; ++i) {
            const auto name = made / ("case" + std::to_string(1000 + i));
            std::ofstream(name.string() + ".json") << R"({"duration": 1, "cvars": {"enable": "1"},
              "cars": [{"name": "orange", "path": [{"t": 0, "location": [3584, -300, 17]}, {"t": 1, "location": [3584, 0, 17]}]}],
              "camera": [{"t": 0, "location": [2384, 0, 300], "look_at": [3584, 0, 73]}]})";
            std::ofstream(name.string() + ".expected.jsonl");
        }
        if (!runQuietly({SIMHOST_EXECUTABLE, "test", made.string(), "--update-expect"})) return std::string();
        return made.string();
    }();
    return folder;
}

void BM_SimhostTest200Cases(benchmark::State& state) {
    const std::string folder = suiteFolder();
    if (folder.empty()) {
        state.SkipWithError("the suite's expected draws could not be written");
        return;
    }
    measure(state, {SIMHOST_EXECUTABLE, "test", folder, "-j", "2"});
}
BENCHMARK(BM_SimhostTest200Cases)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
