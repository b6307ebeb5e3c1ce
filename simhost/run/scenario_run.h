// `simhost run`: plays a scenario file against a plugin and writes what was
// asked for: draw log, console log, rendered frames, a contact sheet, and a
// summary on stdout. Exit status 0 on success, 1 when the plugin does not
// load, 2 for a bad scenario or arguments, 4 when an output cannot be
// written, 5 when the plugin ends the process (see exit_status.h).
#pragma once

#include <filesystem>
#include <ostream>

#include "run/run_options.h"

namespace simhost {

int runScenario(const std::filesystem::path& scenarioFile, const RunOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace simhost
