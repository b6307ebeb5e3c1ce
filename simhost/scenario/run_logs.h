// The log files a run or a window session writes, and the console wiring that
// feeds them: every console line to the console log, error lines to stderr.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

#include "host.h"

namespace simhost {

using OutputFile = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

struct RunLogs {
    OutputFile drawLog{nullptr, &std::fclose};
    OutputFile consoleLog{nullptr, &std::fclose};
};

// Opens the logs that were asked for; a file that cannot be written is named on `err` and nothing is returned.
std::optional<RunLogs> openRunLogs(const std::optional<std::filesystem::path>& drawLog,
                                   const std::optional<std::filesystem::path>& consoleLog, std::ostream& err);

// Console lines go to `consoleLog` when there is one, error lines to `err` as well.
void connectConsole(Host& host, std::FILE* consoleLog, std::ostream& err);

}  // namespace simhost
