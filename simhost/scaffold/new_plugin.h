// `simhost new-plugin NAME [DIR]`: a fresh plugin project, copied from the
// hello overlay example with its names changed to NAME: CMakeLists.txt, the
// source, a scenario, the draws it is expected to make, and ci.sh, which
// builds the plugin and runs its scenario test. It builds and passes as
// written against the installed kit.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>

namespace simhost {

// Why NAME cannot name a plugin class, or nothing when it can.
std::optional<std::string> pluginNameProblem(const std::string& name);
// "SpeedReadout" -> "speed_readout": the target, file and variable prefix.
std::string snakeCaseOf(const std::string& name);

// Writes the project into `folder` (default: ./snake_name), which must be absent or empty.
// Returns an exit status: 0, or 2 for a refused name or folder, 4 when a file cannot be written.
int writeNewPlugin(const std::string& name, std::optional<std::filesystem::path> folder, std::ostream& out,
                   std::ostream& err);

}  // namespace simhost
