// Where simhost looks for the Padwatch module when no plugin is named: beside
// its own executable, where the build puts both, else in the plugin folder of
// the tree it is installed in.
#pragma once

#include <filesystem>
#include <vector>

namespace simhost {

std::filesystem::path executableDirectory();
// A file of the host's own, `name`: beside simhost when it is there (a build tree), else in the
// plugin folder of the tree simhost is installed in (where that one is missing too, the first).
std::filesystem::path hostFilePath(const std::filesystem::path& name);
std::filesystem::path defaultPluginPath();

// The modules a command loads, in order: those given on its command line, else those its
// scenario names, else Padwatch.
std::vector<std::filesystem::path> pluginsToLoad(const std::vector<std::filesystem::path>& given,
                                                 const std::vector<std::filesystem::path>& fromScenario);

}  // namespace simhost
