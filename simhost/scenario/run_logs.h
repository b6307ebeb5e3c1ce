// The log files a run or a window session writes, and the console wiring that
// feeds them: every console line to the console log, error lines to stderr
// (escaped there, so that text from a plugin or a file cannot drive the terminal).
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "host.h"
#include "output/output_log.h"

namespace simhost {

struct RunLogs {
    RunLogs(std::optional<std::filesystem::path> draws, std::optional<std::filesystem::path> console)
        : drawLog(std::move(draws)), consoleLog(std::move(console)) {}

    OutputLog drawLog;
    OutputLog consoleLog;

    // Opens both, or neither: a log that cannot be opened leaves the other file as it was.
    // False with the failure named on `err`.
    bool open(std::ostream& err);
    // Flushes both, as at the end of a frame; false with the failure named on `err`.
    bool flush(std::ostream& err);
    // Flushes and closes both; false with the failure named on `err`.
    bool close(std::ostream& err);
};

// Console lines go to `consoleLog` (which keeps them until it is opened), error lines to `err` as well.
void connectConsole(Host& host, OutputLog& consoleLog, std::ostream& err);

}  // namespace simhost
