// A scenario run: a scenario file played against its plugins in a session
// (session/session.h), writing what was asked for: draw log, console log,
// expected draws, rendered frames, video, a contact sheet, a timeline, and a
// summary on `out`. The library the commands share, not a command: `simhost
// run` (cli/), `play --update-expect` (play/) and each case of `simhost test`
// (suite/) all play a scenario to its outputs through this one function. Its
// exit statuses are output/exit_status.h's.
#pragma once

#include <filesystem>
#include <ostream>

#include "run/run_options.h"

namespace simhost {

int runScenario(const std::filesystem::path& scenarioFile, const RunOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace simhost
