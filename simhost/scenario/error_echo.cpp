#include "scenario/error_echo.h"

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
    if (const auto known = counts.find(line); known != counts.end()) {
        ++known->second;
        return;
    }
    if (counts.size() < distinctKept) {
        order.push_back(&counts.emplace(line, 1).first->first);
    } else {
        ++untracked;
    }
    fmt::print(err, "{}\n", terminalLine(line));
}

void ErrorEcho::printRepeats() const {
    for (const std::string* line : order) {
        const std::size_t count = counts.at(*line);
        if (count > 1) fmt::print(err, "error line logged {} times: {}\n", count, terminalLine(*line));
    }
}

}  // namespace simhost
