// Variable commands: "NAME VALUE" sets a variable, "NAME" alone prints it.
// Anything else gets one error line and changes nothing. (The host's own
// commands, such as "help" and "plugin list", are host_commands.h.)
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cvar_registry.h"

namespace simhost {

// The text without the spaces, tabs and line ends around it.
std::string_view trim(std::string_view text);

// A console line's words, split at spaces and tabs. A word in double quotes keeps its spaces and may
// be empty; inside it \" is a quote and \\ a backslash. An unclosed quote runs to the line's end.
std::vector<std::string> commandWords(std::string_view line);

// `text` as one word of a console line, reading back as itself: quoted (and escaped) when it is
// empty or holds a space, a tab, a quote or a backslash.
std::string commandWord(std::string_view text);

// The name among `known` nearest to `name`, when one is near enough to be what was meant: at most
// two letters added, dropped, changed or swapped, and fewer than half of them.
std::optional<std::string> nearestName(std::string_view name, std::span<const std::string> known);

// "NAME VALUE" (VALUE the rest of the line, or one word in double quotes) or "NAME". A NAME that is
// no variable is refused naming the nearest of the variables and `commands` (the console's other
// first words). Returns true when the command did what it said.
bool executeCommand(std::string_view command, CVarRegistry& registry, Console& console,
                    std::span<const std::string> commands = {});

}  // namespace simhost
