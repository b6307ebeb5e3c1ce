/*
 * Formats console lines by kind, counts them, hands each to the sinks and the error observer, and
 * keeps the newest `limit` of them in a deque.
 */
#include "console/console.h"

#include <utility>

namespace simhost {

std::string ConsoleLine::text() const {
    switch (kind) {
        case LineKind::Error:
            return "error: " + message;
        case LineKind::Warning:
            return "warning: " + message;
        case LineKind::Log:
            break;
    }
    return message;
}

// A capacity of zero is taken as one, so write always has a line to drop when full.
Console::Console(std::size_t capacity) : limit(capacity == 0 ? 1 : capacity) {}

void Console::log(std::string line) { write(ConsoleLine{LineKind::Log, std::move(line)}); }

void Console::error(std::string line, std::string_view repeatKey) {
    ++errors;
    ConsoleLine written{LineKind::Error, std::move(line)};
    if (errorObserver) {
        // The observer hears the line before it is stored; without a repeat key the key is the
        // whole prefixed line.
        errorObserver(written.text(), repeatKey.empty() ? written.text() : "error: " + std::string(repeatKey));
    }
    write(std::move(written));
}

void Console::warning(std::string line) {
    ++warnings;
    write(ConsoleLine{LineKind::Warning, std::move(line)});
}

void Console::addSink(Sink sink) { sinks.push_back(std::move(sink)); }

void Console::write(ConsoleLine&& line) {
    ++written;
    if (!sinks.empty()) {
        // A plugin's line is written as it is: only errors and warnings need a text of their own.
        const std::string prefixed = line.kind == LineKind::Log ? std::string() : line.text();
        const std::string& text = line.kind == LineKind::Log ? line.message : prefixed;
        for (const Sink& sink : sinks) sink(line.kind, text);
    }
    // Once full, the oldest line goes first; lineCount still counts every line written.
    if (lines.size() == limit) {
        lines.pop_front();
    }
    lines.push_back(std::move(line));
}

}  // namespace simhost
