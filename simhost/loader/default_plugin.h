// Where simhost looks for the Padwatch module when no plugin is named: beside
// its own executable, where the build puts both, else in the plugin folder of
// the tree it is installed in.
#pragma once

#include <filesystem>
#include <vector>

namespace simhost {

std::filesystem::path executableDirectory();
std::filesystem::path defaultPluginPath();

// The modules a command loads, in order: those given on its command line, else those its
// scenario names, else Padwatch.
std::vector<std::filesystem::path> pluginsToLoad(const std::vector<std::filesystem::path>& given,
                                                 const std::vector<std::filesystem::path>& fromScenario);

}  // namespace simhost
