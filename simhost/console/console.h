// The host console: every line a plugin logs and every error the host reports,
// in order. Keeps only the latest lines so a long session stays bounded;
// sinks (a log file, a terminal) see every line as it is written.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace simhost {

enum class LineKind { Log, Error };

class Console {
public:
    using Sink = std::function<void(LineKind kind, const std::string& line)>;

    explicit Console(std::size_t capacity = 2000);

    void log(std::string line);    // a plugin's line, kept exactly as given
    void error(std::string line);  // a host error line, written as "error: ..."

    void addSink(Sink sink);
    const std::deque<std::string>& recentLines() const { return lines; }
    std::size_t capacity() const { return limit; }
    std::size_t errorCount() const { return errors; }
    std::size_t lineCount() const { return written; }

private:
    void write(LineKind kind, std::string line);

    std::size_t limit;
    std::size_t errors = 0;
    std::size_t written = 0;
    std::deque<std::string> lines;
    std::vector<Sink> sinks;
};

}  // namespace simhost
