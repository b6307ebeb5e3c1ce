/*
 * Declares the check command's options on the given CLI app and returns a runner that validates
 * them and hands them to runChecks. The parsed values live in a CheckCommand owned by a shared
 * pointer, which the returned closure keeps alive, so the option bindings still point into it when
 * run reads them. --list prints each check's name and description and returns before any module is
 * required.
 */
#include "check/check_row.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "check/check_command.h"
#include "check/conformance.h"
#include "command/command_options.h"
#include "output/exit_status.h"

namespace simhost {

namespace {

// Each check's name and what it judges, a line each.
std::string checkLines() {
    std::string lines;
    for (const ConformanceCheck& check : conformanceChecks()) {
        // Names are padded to 22 columns so that the descriptions line up, and each line is
        // indented by two spaces.
        lines += fmt::format("  {:<22}{}\n", check.name, check.description);
    }
    return lines;
}

struct CheckCommand {
    std::optional<std::filesystem::path> module;
    std::optional<std::filesystem::path> plugin;
    CheckOptions options;
    // Seconds as given on the command line; run converts them into options.timeout.
    double timeout = 10.0;
    bool list = false;

    int run(std::ostream& out, std::ostream& err) {
        // Listing comes before the module test, so --list works with neither MODULE nor --plugin.
        if (list) {
            fmt::print(out, "{}", checkLines());
            return exitSuccess;
        }
        // Exactly one of MODULE and --plugin is required: both present or both absent is bad
        // input.
        if (module.has_value() == plugin.has_value()) {
            fmt::print(err, "check: expected one module, as MODULE or --plugin, found {}\n",
                       module ? "both" : "neither");
            return exitBadInput;
        }
        // Rounds to whole milliseconds, so 2.5 seconds gives 2500 and 0.1 gives 100.
        options.timeout = std::chrono::milliseconds(std::llround(timeout * 1000));
        return runChecks(module ? *module : *plugin, options, out, err);
    }
};

CommandRun declareCheck(CLI::App& app, bool& /*noSupervise*/) {
    // The options below bind to fields of this object, so it must outlive this function; the
    // returned closure holds the pointer that keeps it alive.
    auto arguments = std::make_shared<CheckCommand>();
    CheckCommand& command = *arguments;
    // The options go straight onto the app that was passed in, not onto a subcommand made here.
    CLI::App* check = &app;
    check->add_option("MODULE", command.module, "Plugin module to check")->check(aPath());
    check->add_option("--plugin", command.plugin, "The module to check, as the other commands name it")->check(aPath());
    check->add_flag("--list", command.list, "List the checks, each with what it judges, and run none");
    check->add_flag("--json", command.options.json, "Report as JSON");
    check->add_option("--only", command.options.only, "Run only the named check");
    check->add_flag("--in-process", command.options.inProcess,
                    "Run checks in this process, for debugging (a crash ends the run)");
    check->add_flag("--strict-hooks", command.options.strictHooks,
                    "Fail load-with-game when the plugin hooks a function this host never fires (simhost hooks "
                    "lists those it does); without it that is a warning");
    // capture_default_str shows the 10-second default in the help, and the validator's limits are
    // those stated in the help text.
    check->add_option("--timeout", command.timeout, "Seconds each check may take in its child process (0.1 to 3600)")
        ->capture_default_str()
        ->check(within(0.1, 3600));
    // The footer lists the checks in conformanceChecks order, which runChecks also follows, then
    // the exit statuses this command can return.
    check->footer("\nChecks, in the order they run:\n" + checkLines() +
                  R"(match-frames plays three seconds of a match (two cars over pads, the ball, goals, a boost, a
reset, a replay, overtime), then runs each console command the plugin added (with no argument and
with one), and fails on a callback's exception, naming it and the frame; a crash there names the
callback and the frame too. Each runs in a child process of its own process group, with the
module's output captured (a few lines of it appear in a failing check's reason); at its end the
whole group, the child itself wherever it moved, and anything that escaped the group are stopped;
a checker that is killed takes its child along. A result the child's channel does not hold as
written (a module that wrote into it) fails that check, and the checker goes on. Each is
reported as passed, failed, skipped, crashed or timeout with a reason; a check that passed or was
skipped is a success.
)" + exitStatusHelp({exitSuccess, exitChecksFailed, exitBadInput, exitOutputFailed}));
    // Each call runs the command once, with the values the parser stored in the shared
    // CheckCommand.
    return [arguments](std::ostream& out, std::ostream& err) { return arguments->run(out, err); };
}

}  // namespace

CommandRow checkRow() {
    return CommandRow{"check", "Run the plugin conformance checks on a module", false, declareCheck};
}

}  // namespace simhost
