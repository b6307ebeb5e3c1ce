// The host's own console commands, beside "NAME VALUE" for variables:
//   help                 the commands, and how to set a variable
//   plugin list          each loaded plugin: class name, module path, record version
//   plugin load PATH     loads a module
//   plugin unload NAME   unloads the plugin of that class name
//   plugin reload NAME   unloads it and loads its module file afresh: a new plugin
//                        object, saved variables back from the config
//   cvarlist [PREFIX]    each variable with its value, default, bounds and whether it is saved
// and the commands plugins add (registerNotifier), which help lists.
// They run wherever a console command does (the console window, a scenario's
// console event, a play script's command step), always between frames' steps.
// A command that fails says why in one error line and changes nothing it has
// not said it changed.
#pragma once

#include <string>

#include <optional>
#include <string_view>

namespace simhost {

class Host;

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
