// What `simhost run` was asked to write, and how.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

namespace simhost {

struct RunOptions {
    std::optional<std::filesystem::path> plugin;
    std::optional<std::filesystem::path> drawLog;
    std::optional<std::filesystem::path> consoleLog;
    std::optional<std::filesystem::path> framesDir;
    std::size_t every = 1;
    std::optional<std::filesystem::path> contactSheet;
    std::optional<std::filesystem::path> config;
    bool progress = false;  // a progress bar on stderr while frames render
};

}  // namespace simhost
