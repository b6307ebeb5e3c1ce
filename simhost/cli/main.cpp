// simhost: the replacement host's command line.
#include <iostream>

#include <CLI/CLI.hpp>

#include "cli/default_plugin.h"
#include "cli/info_command.h"

int main(int argc, char** argv) {
    CLI::App app{"simhost: runs a plugin module outside the game"};
    app.require_subcommand(1);

    std::string infoPlugin = simhost::defaultPluginPath().string();
    CLI::App* info = app.add_subcommand("info", "Load a module, print its record and console variables, unload it");
    info->add_option("--plugin", infoPlugin, "Plugin module to load")->capture_default_str();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    if (*info) return simhost::runInfo(infoPlugin, std::cout);
    return 2;
}
