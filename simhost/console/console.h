// The host console: every line a plugin logs and every error the host reports,
// in order. Keeps only the latest lines so a long session stays bounded;
// sinks (a log file, a terminal) see every line as it is written.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

enum class LineKind { Log, Error, Warning };

// A console line and its kind. Errors are written with an "error: " prefix and warnings with
// "warning: "; `message` is the line without it.
struct ConsoleLine {
    LineKind kind = LineKind::Log;
    std::string message;

    std::string text() const;  // as written
};

class Console {
public:
    using Sink = std::function<void(LineKind kind, const std::string& line)>;
    // Hears each error line as written and the key its repeats share: the line itself, or the
    // line as it would read without what changes from one repeat to the next (a frame number).
    using ErrorObserver = std::function<void(const std::string& line, const std::string& repeatKey)>;

    explicit Console(std::size_t capacity = 2000);

    void log(std::string line);                                     // a plugin's line, kept exactly as given
    void error(std::string line, std::string_view repeatKey = {});  // written as "error: ..."
    void warning(std::string line);  // written as "warning: ..."; not an error, counted apart

    void addSink(Sink sink);
    void observeErrors(ErrorObserver observer) { errorObserver = std::move(observer); }
    const std::deque<ConsoleLine>& recentLines() const { return lines; }
    std::size_t capacity() const { return limit; }
    std::size_t errorCount() const { return errors; }
    std::size_t warningCount() const { return warnings; }
    std::size_t lineCount() const { return written; }

private:
    void write(ConsoleLine&& line);

    std::size_t limit;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::size_t written = 0;
    std::deque<ConsoleLine> lines;
    std::vector<Sink> sinks;
    ErrorObserver errorObserver;
};

}  // namespace simhost
