// One session of `simhost run` or `simhost play`, from its start to its end: error lines echoed
// once each, the host with its console wired to the logs, the config, the scenario's player,
// crash reporting, the plugins in load order.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/host.h"
#include "output/output_log.h"
#include "output/output_paths.h"
#include "scenario/scenario.h"
#include "scenario/scenario_player.h"
#include "session/error_echo.h"
#include "session/session_options.h"

namespace simhost {

// The files a session writes and those it reads, in the shape the collision check takes them
// (output_paths.h); each command adds its own before it asks.
struct SessionFiles {
    std::vector<NamedFile> outputs;
    std::vector<NamedFile> inputs;
};
// `config` is the file the session reads and writes on exit, if any; `scenario` the one it plays.
SessionFiles sessionFiles(const SessionOptions& options, const std::optional<std::filesystem::path>& config,
                          const std::vector<std::filesystem::path>& plugins,
                          const std::optional<std::filesystem::path>& scenario);

class Session {
public:
    // The console's lines go to `consoleLog` (kept until it opens) and its error lines to `err`.
    Session(const SessionOptions& options, const Scenario& scenario, OutputLog& consoleLog, std::ostream& err);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The config read, if any, and crash reporting on. The exit status of a refusal, said on `err`.
    std::optional<int> start(const std::optional<std::filesystem::path>& config);
    // Loads the plugins in order; the exit status if one did not load (its line already said).
    std::optional<int> loadPlugins(const std::vector<std::filesystem::path>& plugins);
    // After the last frame: none is noted any more, and every plugin is unloaded.
    void end();

    ErrorEcho errors;  // made first and gone last: a plugin's line while it unloads still counts
    Host host;
    ScenarioPlayer player;

private:
    const SessionOptions& options;
    std::ostream& err;
};

}  // namespace simhost
