// The host's console window: the latest console lines, newest at the bottom,
// and a line to type commands into ("enable 1", "scale" to print it).
#pragma once

#include <optional>
#include <string>

#include "core/host.h"

namespace simhost {

class ConsoleWindow {
public:
    // Draws the window; returns a command entered, for the caller to run. `open` is cleared when
    // the user closes it.
    std::optional<std::string> draw(const Host& host, bool* open);

private:
    std::string input;
    std::size_t shownLines = 0;
};

}  // namespace simhost
