/*
 * Supplies two rows for the command table, each with a name, a summary, a flag and a declare
 * function. When called, a declare function sets up the command's options and help footer on the
 * CLI app. It returns a closure that runs the command once parsing has filled those options.
 */
#include "info/info_row.h"

#include <filesystem>
#include <memory>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "command/command_options.h"
#include "core/host.h"
#include "info/info_command.h"
#include "loader/default_plugin.h"
#include "output/exit_status.h"

namespace simhost {

namespace {

// `simhost hooks`: every function the host fires, when and with which caller.
void printHooks(std::ostream& out) {
    fmt::print(out, "Functions this host fires, for HookEvent and HookEventWithCaller:\n");
    // Each entry of firedFunctions prints as a name followed by indented "when" and "caller"
    // lines.
    for (const FiredFunction& function : firedFunctions) {
        fmt::print(out, "  {}\n      when:   {}\n      caller: {}\n", function.name, function.when, function.caller);
    }
    fmt::print(out, "A scenario's hook event fires any function it names, with no caller.\n");
}

CommandRun declareHooks(CLI::App& app, bool& /*noSupervise*/) {
    CLI::App* hooks = &app;
    // The footer lists the exit statuses this command can return.
    hooks->footer("\n" + exitStatusHelp({exitSuccess, exitBadInput, exitOutputFailed}));
    return [](std::ostream& out, std::ostream& /*err*/) {
        printHooks(out);
        return exitSuccess;
    };
}

CommandRun declareInfo(CLI::App& app, bool& /*noSupervise*/) {
    // Held by a shared pointer because CLI11 writes parsed values into `plugins` by reference
    // after this function returns, and the returned closure reads them later through its copy of
    // the pointer.
    auto arguments = std::make_shared<std::vector<std::filesystem::path>>();
    std::vector<std::filesystem::path>& plugins = *arguments;
    CLI::App* info = &app;
    info->add_option("--plugin", plugins,
                     "Plugin module to load; repeat for several, in order (default: Padwatch beside simhost)")
        ->allow_extra_args(false)
        ->check(aPath());
    info->footer("\n" + exitStatusHelp({exitSuccess, exitPluginNotLoaded, exitBadInput, exitOutputFailed,
                                        exitPluginEndedProcess}));
    return
        [arguments](std::ostream& out, std::ostream& /*err*/) { return runInfo(pluginsToLoad(*arguments, {}), out); };
}

}  // namespace

CommandRow infoRow() {
    return CommandRow{"info", "Load modules, print their records and console variables, unload them", false,
                      declareInfo};
}

CommandRow hooksRow() {
    return CommandRow{"hooks", "List the game functions this host fires, when, and with which caller", false,
                      declareHooks};
}

}  // namespace simhost
