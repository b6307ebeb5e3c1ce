/*
 * Echoes each distinct error line to the terminal once, the first time its repeat key is seen, and
 * counts later repeats in a map. A vector of pointers into that map keeps first-seen order for
 * printRepeats.
 */
#include "session/error_echo.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/echo.h"

namespace simhost {

namespace {

// A plugin that makes every error line unique must not grow the host without bound.
constexpr std::size_t distinctKept = 10000;

}  // namespace

void ErrorEcho::note(const std::string& line, const std::string& repeatKey) {
    ++lines;
    const std::string& key = repeatKey;
    // A known key is only counted, never printed again.
    if (const auto known = counts.find(key); known != counts.end()) {
        ++known->second.count;
        return;
    }
    // Once the map is full, a new key is dropped, while keys already kept go on counting.
    if (counts.size() == distinctKept) {
        if (!overflowed) {
            fmt::print(err, "more than {} distinct error lines: those after them are in the console log only\n",
                       distinctKept);
        }
        overflowed = true;
        return;
    }
    // std::map nodes do not move when others are inserted, so the pointer kept in `order` stays
    // valid.
    order.push_back(&counts.emplace(key, Seen{1, line}).first->second);
    fmt::print(err, "{}\n", terminalLine(line));
}

std::string ErrorEcho::distinctText() const {
    return overflowed ? fmt::format("at least {}", counts.size()) : fmt::format("{}", counts.size());
}

void ErrorEcho::printRepeats() const {
    for (const Seen* seen : order) {
        if (seen->count > 1)
            fmt::print(err, "error line logged {} times: {}\n", seen->count, terminalLine(seen->first));
    }
}

}  // namespace simhost
