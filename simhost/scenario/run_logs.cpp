#include "scenario/run_logs.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace simhost {

namespace {

OutputFile openOutput(const std::optional<std::filesystem::path>& path, std::ostream& err, bool& failed) {
    OutputFile file(path ? std::fopen(path->string().c_str(), "wb") : nullptr, &std::fclose);
    if (path && !file) {
        fmt::print(err, "{}: cannot be written\n", path->string());
        failed = true;
    }
    return file;
}

}  // namespace

std::optional<RunLogs> openRunLogs(const std::optional<std::filesystem::path>& drawLog,
                                   const std::optional<std::filesystem::path>& consoleLog, std::ostream& err) {
    bool failed = false;
    RunLogs logs{openOutput(drawLog, err, failed), openOutput(consoleLog, err, failed)};
    if (failed) return std::nullopt;
    return logs;
}

void connectConsole(Host& host, std::FILE* consoleLog, std::ostream& err) {
    host.console().addSink([consoleLog, &err](LineKind kind, const std::string& line) {
        if (consoleLog) {
            std::fwrite(line.data(), 1, line.size(), consoleLog);
            std::fputc('\n', consoleLog);
        }
        if (kind == LineKind::Error) fmt::print(err, "{}\n", line);
    });
}

}  // namespace simhost
