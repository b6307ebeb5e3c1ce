/*
 * Echoes each distinct error line to `err` the first time it is noted, counts how often each
 * recurs, and lists afterwards those seen more than once, in first-seen order. `lines` counts
 * every line, and at most distinctKept distinct ones are kept.
 */
#include "run/error_echo.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/echo.h"

namespace simhost {

namespace {

// A plugin that makes every error line unique must not grow the host without bound.
constexpr std::size_t distinctKept = 10000;

}  // namespace

void ErrorEcho::note(const std::string& line) {
    ++lines;
    // A repeat only bumps its count; it is not echoed again.
    if (const auto known = counts.find(line); known != counts.end()) {
        ++known->second;
        return;
    }
    // Past the cap, new lines count in `lines` but are neither kept nor echoed, and the notice is
    // printed only once.
    if (counts.size() == distinctKept) {
        if (!overflowed) {
            fmt::print(err, "more than {} distinct error lines: those after them are in the console log only\n",
                       distinctKept);
        }
        overflowed = true;
        return;
    }
    // `order` keeps the address of each key in `counts`, so printRepeats() follows first-seen
    // order without a second copy of each line.
    order.push_back(&counts.emplace(line, 1).first->first);
    fmt::print(err, "{}\n", terminalLine(line));
}

std::string ErrorEcho::distinctText() const {
    // Once lines were dropped, the number kept is only a lower bound on the distinct lines.
    return overflowed ? fmt::format("at least {}", counts.size()) : fmt::format("{}", counts.size());
}

void ErrorEcho::printRepeats() const {
    for (const std::string* line : order) {
        const std::size_t count = counts.at(*line);
        if (count > 1) fmt::print(err, "error line logged {} times: {}\n", count, terminalLine(*line));
    }
}

}  // namespace simhost
