// Reads an input file whole, but never more than a limit: a scenario path that
// names a device, a pipe that never ends or a file of gigabytes is refused
// before it can take the host's memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace simhost {

// The most any input file (scenario, script, config, expected draws) may hold.
inline constexpr std::size_t inputSizeLimit = std::size_t{64} << 20;  // 64 MiB

// The whole file, or an InputError: it cannot be opened, or holds more than `limit` bytes.
std::string readBoundedFile(const std::filesystem::path& file, std::size_t limit = inputSizeLimit);

}  // namespace simhost
