// Variable commands: "NAME VALUE" sets a variable, "NAME" alone prints it.
// Anything else gets one error line and changes nothing. (The host's own
// commands, such as "help" and "plugin list", are host_commands.h.)
#pragma once

#include <string_view>

#include "console/console.h"
#include "console/cvar_registry.h"

namespace simhost {

// The text without the spaces, tabs and line ends around it.
std::string_view trim(std::string_view text);

// Returns true when the command did what it said.
bool executeCommand(std::string_view command, CVarRegistry& registry, Console& console);

}  // namespace simhost
