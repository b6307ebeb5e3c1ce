/*
 * Opens, flushes and closes a run's draw and console logs, naming each failure on `err`. It also
 * routes console lines to the console log, and error lines to `err` as escaped text.
 */
#include "scenario/run_logs.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/echo.h"

namespace simhost {

namespace {

// Prints the log's failure if it has one not yet reported, and passes `good` through unchanged.
bool reported(bool good, OutputLog& log, std::ostream& err) {
    if (const auto failure = log.unreportedFailure()) fmt::print(err, "{}\n", terminalLine(*failure));
    return good;
}

}  // namespace

bool RunLogs::open(std::ostream& err) {
    // Both logs are prepared before either begins, so a failure while preparing leaves neither
    // begun. Any failure abandons both.
    if (!reported(drawLog.prepare(), drawLog, err) || !reported(consoleLog.prepare(), consoleLog, err)) {
        drawLog.abandon();
        consoleLog.abandon();
        return false;
    }
    if (!reported(drawLog.begin(), drawLog, err) || !reported(consoleLog.begin(), consoleLog, err)) {
        drawLog.abandon();
        consoleLog.abandon();
        return false;
    }
    return true;
}

bool RunLogs::flush(std::ostream& err) {
    return reported(drawLog.flush(), drawLog, err) && reported(consoleLog.flush(), consoleLog, err);
}

bool RunLogs::close(std::ostream& err) {
    // Both closes run even when the first fails, and each failure is reported.
    const bool draws = reported(drawLog.close(), drawLog, err);
    const bool console = reported(consoleLog.close(), consoleLog, err);
    return draws && console;
}

void connectConsole(Host& host, OutputLog& consoleLog, std::ostream& err) {
    // The sink keeps references to consoleLog and err, so both must outlive the host's console.
    host.console().addSink([&consoleLog, &err](LineKind kind, const std::string& line) {
        if (consoleLog.wanted()) {
            consoleLog.write(line);
            consoleLog.write("\n");
        }
        if (kind == LineKind::Error) fmt::print(err, "{}\n", terminalLine(line));
    });
}

}  // namespace simhost
