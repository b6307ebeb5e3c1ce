// What `simhost run` and `simhost play` share: the plugins, the config, the logs, the rendered
// frames and crash reporting.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

namespace simhost {

struct SessionOptions {
    std::vector<std::filesystem::path> plugins;  // in load order; none: the scenario's, else Padwatch
    std::optional<std::filesystem::path> config;
    std::optional<std::filesystem::path> drawLog;
    std::optional<std::filesystem::path> consoleLog;
    bool consoleLogFrames = false;  // each console-log line stamped with its frame; scenario commands echoed
    bool backtrace = false;         // a crash line is followed by the stack
    std::optional<std::filesystem::path> framesDir;
    std::size_t every = 1;
};

}  // namespace simhost
