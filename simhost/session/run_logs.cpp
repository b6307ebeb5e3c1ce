/*
 * Opens, flushes and closes the three run logs together, printing each log's unreported failure to
 * `err`. It also wires the host console both to the console log and to the error echo.
 */
#include "session/run_logs.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "crash/crash_report.h"
#include "input/echo.h"

namespace simhost {

namespace {

bool reported(bool good, OutputLog& log, std::ostream& err) {
    // Any failure is printed whether or not `good` is set; the result is just `good`.
    if (const auto failure = log.unreportedFailure()) fmt::print(err, "{}\n", terminalLine(*failure));
    return good;
}

}  // namespace

bool RunLogs::open(std::ostream& err) {
    OutputLog* const logs[] = {&drawLog, &consoleLog, &expectedLog};
    const auto abandonAll = [&] {
        for (OutputLog* log : logs) log->abandon();
        return false;
    };
    // Every log is prepared before any begins, so a failed prepare abandons all three before one
    // has begun.
    for (OutputLog* log : logs) {
        if (!reported(log->prepare(), *log, err)) return abandonAll();
    }
    for (OutputLog* log : logs) {
        if (!reported(log->begin(), *log, err)) return abandonAll();
    }
    return true;
}

bool RunLogs::flush(std::ostream& err) {
    // A run with no log asks nothing more of a frame.
    if (!drawLog.wanted() && !consoleLog.wanted() && !expectedLog.wanted()) return true;
    // `&&` stops at the first failing flush, so the later logs are not flushed in that frame.
    return reported(drawLog.flush(), drawLog, err) && reported(consoleLog.flush(), consoleLog, err) &&
           reported(expectedLog.flush(), expectedLog, err);
}

bool RunLogs::close(std::ostream& err) {
    bool closed = true;
    // `closed` is on the right of `&&`, so each log's close still runs after an earlier one fails.
    for (OutputLog* log : {&drawLog, &consoleLog, &expectedLog}) closed = reported(log->close(), *log, err) && closed;
    return closed;
}

void connectConsole(Host& host, OutputLog& consoleLog, ErrorEcho& errors, bool stampFrames) {
    host.console().observeErrors(
        [&errors](const std::string& line, const std::string& repeatKey) { errors.note(line, repeatKey); });
    host.console().addSink([&consoleLog, stampFrames](LineKind, const std::string& line) {
        if (consoleLog.wanted()) {
            if (stampFrames) {
                const auto moment = notedFrame();
                // The prefix comes from the frame noted for the crash line; when no frame is
                // noted, it is "frame -: ".
                consoleLog.write(moment ? fmt::format("frame {}: ", moment->frame) : std::string("frame -: "));
            }
            consoleLog.write(line);
            consoleLog.write("\n");
        }
    });
}

}  // namespace simhost
