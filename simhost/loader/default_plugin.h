// Where simhost looks for the Padwatch module when no plugin is named: beside
// its own executable, where the build puts both.
#pragma once

#include <filesystem>

namespace simhost {

std::filesystem::path executableDirectory();
std::filesystem::path defaultPluginPath();

}  // namespace simhost
