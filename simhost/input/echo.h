// Input quoted back in an error line: at most a couple of hundred characters
// of it, marked where it was cut, with control characters, escape sequences
// and bytes that are not UTF-8 shown escaped, so that a hostile file or
// command can neither flood the terminal nor drive it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace simhost {

inline constexpr std::size_t echoLimit = 200;

// `text` made safe to print: "\n", "\t", "\x1b" and the like for control
// characters and invalid bytes; once the result would pass `limit`
// characters, the rest of the input is replaced by "... (N bytes cut)".
std::string echoed(std::string_view text, std::size_t limit = echoLimit);

// A name (a plugin's class, a variable's, a command's) in a line: escaped like `echoed`, and cut
// past 64 characters, the longest a variable's name may be.
std::string echoedName(std::string_view name);

// A whole message line for a terminal: escaped like `echoed`, and cut only where
// it is far longer than any message (a path or argument of megabytes).
std::string terminalLine(std::string_view line);

}  // namespace simhost
