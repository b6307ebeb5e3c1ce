#include "console/console.h"

#include <utility>

namespace simhost {

Console::Console(std::size_t capacity) : limit(capacity == 0 ? 1 : capacity) {}

void Console::log(std::string line) { write(LineKind::Log, std::move(line)); }

void Console::error(std::string line) {
    ++errors;
    write(LineKind::Error, "error: " + line);
}

void Console::addSink(Sink sink) { sinks.push_back(std::move(sink)); }

void Console::write(LineKind kind, std::string line) {
    ++written;
    for (const Sink& sink : sinks) {
        sink(kind, line);
    }
    if (lines.size() == limit) {
        lines.pop_front();
    }
    lines.push_back(std::move(line));
}

}  // namespace simhost
