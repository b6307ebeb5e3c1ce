// `simhost info`: loads modules in order, prints each one's record and the
// console variables it registered, and unloads them. The quickest check that
// a build loads at all.
#pragma once

#include <filesystem>
#include <ostream>
#include <vector>

namespace simhost {

int runInfo(const std::vector<std::filesystem::path>& plugins, std::ostream& out);

}  // namespace simhost
