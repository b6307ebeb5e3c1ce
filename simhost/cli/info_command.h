// `simhost info`: loads a module, prints its record and the console variables
// it registered, and unloads it. The quickest check that a build loads at all.
#pragma once

#include <filesystem>
#include <ostream>

namespace simhost {

int runInfo(const std::filesystem::path& plugin, std::ostream& out);

}  // namespace simhost
