/*
 * Declares the new-plugin command: its NAME and DIR arguments, and a help footer that lists the
 * refused names and exit statuses. It also returns a run that hands the parsed values to
 * writeNewPlugin.
 */
#include "scaffold/new_plugin_row.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "command/command_options.h"
#include "output/exit_status.h"
#include "scaffold/new_plugin.h"

namespace simhost {

namespace {

struct NewPluginCommand {
    std::string name;
    std::optional<std::filesystem::path> folder;
};

CommandRun declareNewPlugin(CLI::App& app, bool& /*noSupervise*/) {
    // The struct is shared so that the lambda returned below owns the fields that CLI parsing
    // writes into. `command` is a reference into it and stays valid as long as the lambda does.
    auto arguments = std::make_shared<NewPluginCommand>();
    NewPluginCommand& command = *arguments;
    CLI::App* scaffold = &app;
    scaffold->add_option("NAME", command.name, "The plugin's class name, such as SpeedReadout")->required();
    // DIR is optional; when it is left empty, writeNewPlugin uses the snake-case name.
    scaffold->add_option("DIR", command.folder, "A new or empty folder (default: the name in snake case)")
        ->check(aPath());
    scaffold->footer(
        "\nThe project builds against the installed kit and passes its scenario suite as written: run its "
        "ci.sh. Refused (exit 2, nothing written): names the SDK or Dear ImGui already has (CanvasWrapper,\n"
        "Vector, ImGui, ImVec2), names in capitals alone (macros such as NULL), and names whose variables\n"
        "(NAME_shown in snake case) would pass 64 characters.\n" +
        exitStatusHelp({exitSuccess, exitBadInput, exitOutputFailed}));
    // Runs after parsing has filled `arguments`, so it reads the values then, not when the command
    // is declared.
    return [arguments](std::ostream& out, std::ostream& err) {
        return writeNewPlugin(arguments->name, arguments->folder, out, err);
    };
}

}  // namespace

CommandRow newPluginRow() {
    return CommandRow{"new-plugin",
                      "Write a new plugin project (CMake, source, scenario, expected draws, ci.sh) from the example",
                      false, declareNewPlugin};
}

}  // namespace simhost
