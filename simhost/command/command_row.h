// A command of simhost's as its folder declares it: one row of the table that the dispatch and
// `simhost --help` read (cli/command_rows.cpp lists the rows).
#pragma once

#include <functional>
#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

namespace simhost {

// What runs a command once its arguments are parsed.
using CommandRun = std::function<int(std::ostream& out, std::ostream& err)>;

struct CommandRow {
    std::string name;
    std::string summary;  // one line, as `simhost --help` lists the command
    // Its session runs below the supervising parent (output/exit_status.h says what that changes),
    // unless `--no-supervise`, which the command then declares, was given.
    bool supervised = false;
    // Adds the command's positionals, options and help footer to its subcommand, and gives what runs
    // it; `noSupervise` is the flag a supervised command binds.
    std::function<CommandRun(CLI::App& command, bool& noSupervise)> declare;
};

}  // namespace simhost
