// The host's console window: the latest console lines, newest at the bottom,
// and a line to type commands into ("enable 1", "scale" to print it).
#pragma once

#include <string>

#include "core/host.h"

namespace simhost {

class ConsoleWindow {
public:
    // Draws the window; a command entered runs on the host. `open` is cleared when the user closes it.
    void draw(Host& host, bool* open);

private:
    std::string input;
    std::size_t shownLines = 0;
};

}  // namespace simhost
