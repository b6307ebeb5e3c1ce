// simhost: the replacement host's command line: parses the arguments, finds the command's row
// (cli/command_rows.h) and runs it, below the supervising parent where the row says so.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

#include "cli/command_rows.h"
#include "input/echo.h"
#include "output/exit_status.h"
#include "output/standard_streams.h"
#include "pluginsdk/plugin.h"
#include "process/supervisor.h"

namespace {

// `simhost --version`: the host, the plugin interface it loads, the compiler that built it.
std::string versionText() {
#if defined(__clang__)
    const std::string compiler = "clang " __clang_version__;
#elif defined(__GNUC__)
    const std::string compiler = "GCC " __VERSION__;
#else
    const std::string compiler = "an unknown compiler";
#endif
    return fmt::format("simhost {}\nplugin API version {}\nbuilt with {} for {}", SIMHOST_VERSION,
                       PLUGINSDK_API_VERSION, compiler,
#if defined(_WIN32)
                       "Windows"
#else
                       "Linux"
#endif
    );
}

// What a failed parse says, on one line, with the user's text cut and escaped.
// "--plugin a.so b.so": the second module is read as an argument of its own. The words as they
// should have been, when the arguments hold such a list.
std::optional<std::string> repeatedPluginHint(int argc, char** argv) {
    for (int i = 1; i + 2 < argc; ++i) {
        const std::string_view option = argv[i];
        if (option != "--plugin" || argv[i + 1][0] == '-' || argv[i + 2][0] == '-') continue;
        return fmt::format("to load several plugins, repeat --plugin: --plugin {} --plugin {}",
                           simhost::echoed(argv[i + 1]), simhost::echoed(argv[i + 2]));
    }
    return std::nullopt;
}

int refuseArguments(const CLI::App& app, const CLI::ParseError& error, int argc, char** argv) {
    if (error.get_exit_code() == 0) return app.exit(error);  // --help
    const auto hint = dynamic_cast<const CLI::ExtrasError*>(&error) ? repeatedPluginHint(argc, argv) : std::nullopt;
    fmt::print(stderr, "{}{}\n", simhost::echoed(error.what()), hint ? "; " + *hint : std::string());
    return simhost::exitBadInput;
}

// Everything written to stdout must have reached it: a full disk is a failed run, not a quiet one.
int checkStandardOutput(int status) {
    std::cout.flush();
    if (std::cout && std::fflush(stdout) == 0 && !std::ferror(stdout)) return status;
    fmt::print(stderr, "standard output: cannot be written: {}\n", std::strerror(errno));
    return status == simhost::exitSuccess ? simhost::exitOutputFailed : status;
}

int runCommand(int argc, char** argv) {
    CLI::App app{"simhost: runs a plugin module outside the game"};
    app.require_subcommand(1);
    // Options are spelt --name everywhere: on Windows too, "/path" is a path, not an option.
    app.allow_windows_style_options(false);
    app.set_version_flag("--version", versionText());

    struct Declared {
        const simhost::CommandRow& row;
        const CLI::App& parsed;
        simhost::CommandRun run;
    };
    const std::vector<simhost::CommandRow> rows = commandRows();
    std::vector<Declared> declared;
    bool noSupervise = false;
    for (const simhost::CommandRow& row : rows) {
        CLI::App& command = *app.add_subcommand(row.name, row.summary);
        declared.push_back(Declared{row, command, row.declare(command, noSupervise)});
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return refuseArguments(app, error, argc, argv);
    }
    for (const Declared& command : declared) {
        if (!command.parsed) continue;
        // A session's status is only what it says it is when its process could not be ended early unseen.
        if (!command.row.supervised || noSupervise) return command.run(std::cout, std::cerr);
        return simhost::superviseSession([&] { return checkStandardOutput(command.run(std::cout, std::cerr)); });
    }
    return simhost::exitBadInput;  // the parser asks for exactly one command
}

}  // namespace

int main(int argc, char** argv) {
    // Started with one closed, the first file opened would take its place.
    simhost::openStandardStreams();
#if !defined(_WIN32)
    // A file-size limit is an output that cannot be written, said with its file, not a death.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    return checkStandardOutput(runCommand(argc, argv));
}
