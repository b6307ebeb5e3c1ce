// The log files a run or a window session writes, and the console wiring that
// feeds them: every console line to the console log, error lines to stderr
// through an ErrorEcho (escaped there, so that text from a plugin or a file
// cannot drive the terminal).
#pragma once

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "core/host.h"
#include "output/output_log.h"
#include "session/error_echo.h"

namespace simhost {

struct RunLogs {
    RunLogs(std::optional<std::filesystem::path> draws, std::optional<std::filesystem::path> console,
            std::optional<std::filesystem::path> expected = std::nullopt)
        : drawLog(std::move(draws)), consoleLog(std::move(console)), expectedLog(std::move(expected)) {}

    OutputLog drawLog;
    OutputLog consoleLog;
    OutputLog expectedLog;  // `run --update-expect`: the same lines as the draw log, into the expected file
    // The frames the expected log holds, rising; none: every frame.
    std::optional<std::vector<std::size_t>> expectedFrames;

    bool holdsExpected(std::size_t frame) const {
        return !expectedFrames || std::binary_search(expectedFrames->begin(), expectedFrames->end(), frame);
    }

    // Opens all, or none: a log that cannot be opened leaves the others' files as they were.
    // False with the failure named on `err`.
    bool open(std::ostream& err);
    // Flushes all, as at the end of a frame; false with the failure named on `err`.
    bool flush(std::ostream& err);
    // Flushes and closes all; false with the failure named on `err`.
    bool close(std::ostream& err);
};

// Console lines go to `consoleLog` (which keeps them until it is opened), error lines to `errors` as well.
// With `stampFrames` each console-log line starts "frame K: " ("frame -: " between frames).
void connectConsole(Host& host, OutputLog& consoleLog, ErrorEcho& errors, bool stampFrames = false);

}  // namespace simhost
