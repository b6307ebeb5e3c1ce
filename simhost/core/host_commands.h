// The host's own console commands (hostCommands below), beside "NAME VALUE" for variables and
// the commands plugins add (registerNotifier), which help lists. They run wherever a console command does (the console
// window, a scenario's console event, a play script's command step), always between frames' steps. A command that fails
// says why in one error line and changes nothing it has not said it changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simhost {

class Host;

struct HostCommand {
    const char* name;      // the first word
    const char* verb;      // the second word, or null for a command of one word
    const char* argument;  // what follows, as the help names it, or ""
    const char* meaning;
    bool (*run)(Host& host, std::string_view argument);
};

// help, plugin list, plugin load PATH, plugin unload NAME, plugin reload NAME, cvarlist [PREFIX].
extern const HostCommand hostCommands[6];
// "plugin load PATH" for a command's usage.
std::string usageOf(const HostCommand& command);
// Every command's usage, as "help, plugin list, ...".
std::string hostCommandList();

// Nothing when the line is not a host command (then it names a notifier or a variable); else whether
// it succeeded.
std::optional<bool> runHostCommand(Host& host, std::string_view line);
// A first word the host keeps for its own commands.
bool isHostCommandName(std::string_view word);
// The line with the PATH of a "plugin load PATH" made absolute against the current folder, so that
// it loads the same module wherever it runs later (a recorded session played from elsewhere); any
// other line as it is.
std::string withAbsoluteModulePath(std::string_view line);

}  // namespace simhost
