#include "scenario/run_logs.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/echo.h"

namespace simhost {

namespace {

bool reported(bool good, const OutputLog& log, std::ostream& err) {
    if (!good && log.failure()) fmt::print(err, "{}\n", *log.failure());
    return good;
}

}  // namespace

bool RunLogs::open(std::ostream& err) {
    return reported(drawLog.open(), drawLog, err) && reported(consoleLog.open(), consoleLog, err);
}

bool RunLogs::flush(std::ostream& err) {
    return reported(drawLog.flush(), drawLog, err) && reported(consoleLog.flush(), consoleLog, err);
}

bool RunLogs::close(std::ostream& err) {
    const bool draws = reported(drawLog.close(), drawLog, err);
    const bool console = reported(consoleLog.close(), consoleLog, err);
    return draws && console;
}

void connectConsole(Host& host, OutputLog& consoleLog, std::ostream& err) {
    host.console().addSink([&consoleLog, &err](LineKind kind, const std::string& line) {
        if (consoleLog.wanted()) {
            consoleLog.write(line);
            consoleLog.write("\n");
        }
        if (kind == LineKind::Error) fmt::print(err, "{}\n", terminalSafe(line));
    });
}

}  // namespace simhost
