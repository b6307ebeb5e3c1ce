/*
 * Defines the host's own console commands as a table of name, optional verb, argument and handler,
 * and dispatches a line to them. runHostCommand matches the first word against the table, then the
 * verb, and passes the rest to the handler. The plugin handlers go through Host's load, unload and
 * reload, which log refusals themselves, and then report the result in one line. usageOf and
 * hostCommandList turn the table into help text, and withAbsoluteModulePath rewrites load lines
 * for later replay.
 */
#include "core/host_commands.h"

#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "console/command_line.h"
#include "console/variable_listing.h"
#include "core/host.h"
#include "input/echo.h"

namespace simhost {

namespace {

// The first word of `text`, and the rest after it, trimmed.
std::pair<std::string_view, std::string_view> firstWord(std::string_view text) {
    // Example: "  plugin  load x " trims to "plugin  load x" and splits at the first blank into
    // "plugin" and "load x"; a line of one word gives an empty rest.
    text = trim(text);
    const auto space = text.find_first_of(" \t");
    if (space == std::string_view::npos) return {text, {}};
    return {text.substr(0, space), trim(text.substr(space))};
}

bool help(Host& host, std::string_view) {
    Console& console = host.console();
    console.log("commands: " + hostCommandList());
    console.log("NAME VALUE sets the console variable NAME (cvarlist lists them); NAME alone prints its value");
    // After the host's usages, every plugin notifier is listed with its owning plugin.
    for (const auto& [name, notifier] : host.notifiers().all()) {
        console.log(fmt::format("{} (plugin {}): {}", name, echoedName(notifier.plugin), echoed(notifier.description)));
    }
    return true;
}

bool listPlugins(Host& host, std::string_view) {
    if (host.plugins().empty()) {
        host.console().log("no plugins loaded");
        return true;
    }
    for (const auto& plugin : host.plugins()) {
        const PluginExportRecord& record = plugin->record();
        host.console().log(fmt::format("{}  {}  version {}, API {}", echoedName(plugin->name()),
                                       echoed(plugin->path().string()), echoed(record.versionText, 64),
                                       record.apiVersion));
    }
    return true;
}

bool listVariables(Host& host, std::string_view prefix) {
    std::size_t listed = 0;
    for (const auto& name : host.cvars().names()) {
        // An empty prefix matches every name, since every string starts with the empty one; the
        // two empty-result messages below tell those cases apart.
        if (!name.starts_with(prefix)) continue;
        host.console().log(listingOf(*host.cvars().find(name)).line());
        ++listed;
    }
    if (listed == 0 && prefix.empty()) host.console().log("no console variables");
    if (listed == 0 && !prefix.empty()) {
        host.console().log(fmt::format("no console variable starts with '{}'", echoed(prefix, 64)));
    }
    return true;
}

const LoadedPlugin* pluginNamed(Host& host, std::string_view command, std::string_view name) {
    std::string loaded;
    // Matches the exact class name; on a miss, the error names every loaded plugin, comma-joined,
    // or "none".
    for (const auto& plugin : host.plugins()) {
        if (plugin->name() == name) return plugin.get();
        loaded += (loaded.empty() ? "" : ", ") + plugin->name();
    }
    host.console().error(fmt::format("{}: no plugin named '{}' is loaded (loaded: {})", command, echoedName(name),
                                     loaded.empty() ? "none" : echoed(loaded)));
    return nullptr;
}

bool load(Host& host, std::string_view path) {
    if (path.empty()) {
        host.console().error("plugin load: expected a module path, as in 'plugin load build/libmine.so'");
        return false;
    }
    try {
        const LoadedPlugin& plugin = host.loadPlugin(std::filesystem::path(path));
        host.console().log(
            fmt::format("plugin {} loaded from {}", echoedName(plugin.name()), echoed(plugin.path().string())));
        return true;
    } catch (const PluginLoadError&) {
        return false;  // loadPlugin logged why
    }
}

bool unload(Host& host, std::string_view name) {
    const LoadedPlugin* plugin = pluginNamed(host, "plugin unload", name);
    if (plugin == nullptr) return false;
    // The name is copied first, because unloadPlugin destroys the plugin it points to.
    const std::string unloaded = plugin->name();
    host.unloadPlugin(*plugin);
    host.console().log(fmt::format("plugin {} unloaded", echoedName(unloaded)));
    return true;
}

bool reload(Host& host, std::string_view name) {
    const LoadedPlugin* plugin = pluginNamed(host, "plugin reload", name);
    if (plugin == nullptr) return false;
    // Path and name are copied before reloadPlugin, which destroys the old plugin whether or not
    // the new build starts.
    const std::filesystem::path file = plugin->path();
    // A module that is gone is found before the plugin is: then nothing changes.
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) {
        host.console().error(fmt::format("plugin reload: {}: expected the module file, found none; {} kept",
                                         echoed(file.string()), echoedName(plugin->name())));
        return false;
    }
    const std::string reloaded = plugin->name();
    std::string loaded;
    // The ReloadRefused handler comes before its base PluginLoadError's; otherwise the base
    // handler would take both cases and report a kept plugin as unloaded.
    try {
        loaded = host.reloadPlugin(*plugin).name();
    } catch (const ReloadRefused&) {
        host.console().error(fmt::format(
            "plugin reload: the new build of {} was refused (above); the one loaded runs on", echoedName(reloaded)));
        return false;
    } catch (const PluginLoadError&) {
        host.console().error(
            fmt::format("plugin reload: {} was unloaded, and its new build was refused (above)", echoedName(reloaded)));
        return false;
    }
    // A build of another class in its place is named for what it is.
    if (loaded != reloaded) {
        host.console().log(fmt::format("plugin {} replaced by plugin {}, loaded from {}", echoedName(reloaded),
                                       echoedName(loaded), echoed(file.string())));
    } else {
        host.console().log(fmt::format("plugin {} reloaded from {}", echoedName(reloaded), echoed(file.string())));
    }
    return true;
}

}  // namespace

// This order is help's order, and the order runHostCommand tries entries and lists verbs in; the
// extern declaration fixes the count at six.
const HostCommand hostCommands[6] = {
    {"help", nullptr, "", "the commands, and how to set a variable", help},
    {"plugin", "list", "", "each loaded plugin: class name, module path, record version", listPlugins},
    {"plugin", "load", "PATH", "loads a module", load},
    {"plugin", "unload", "NAME", "unloads the plugin of that class name", unload},
    {"plugin", "reload", "NAME",
     "unloads it and loads its module file afresh: a new plugin object, saved variables back from the config", reload},
    {"cvarlist", nullptr, "[PREFIX]", "each variable with its value, default, bounds and whether it is saved",
     listVariables},
};

// Example: {plugin, load, PATH} gives "plugin load PATH" and {help, null, ""} gives "help";
// argument must not be null, as it is dereferenced.
std::string usageOf(const HostCommand& command) {
    std::string usage = command.name;
    if (command.verb != nullptr) usage += std::string(" ") + command.verb;
    if (*command.argument != '\0') usage += std::string(" ") + command.argument;
    return usage;
}

std::string hostCommandList() {
    std::string list;
    for (const HostCommand& command : hostCommands) list += (list.empty() ? "" : ", ") + usageOf(command);
    return list;
}

std::string withAbsoluteModulePath(std::string_view line) {
    // Example: with the current folder /w, "plugin load ./b/../x.so" becomes "plugin load
    // /w/x.so"; an absolute path, another command, or a load with no path returns the line
    // untouched.
    const auto [command, rest] = firstWord(line);
    const auto [verb, argument] = firstWord(rest);
    if (command != "plugin" || verb != "load" || argument.empty()) return std::string(line);
    const std::filesystem::path module{std::string(argument)};
    if (module.is_absolute()) return std::string(line);
    // The line is rebuilt, so the blanks between its words become single spaces.
    return "plugin load " + std::filesystem::absolute(module).lexically_normal().string();
}

bool isHostCommandName(std::string_view word) {
    for (const HostCommand& command : hostCommands) {
        if (word == command.name) return true;
    }
    return false;
}

std::optional<bool> runHostCommand(Host& host, std::string_view line) {
    const auto [name, rest] = firstWord(line);
    // nullopt is returned only for a first word no entry has. From here on the line is the host's,
    // so a bad verb fails here instead of falling through to notifiers or variables.
    if (!isHostCommandName(name)) return std::nullopt;
    const auto [verb, argument] = firstWord(rest);
    std::vector<std::string> verbs;
    for (const HostCommand& command : hostCommands) {
        if (name != command.name) continue;
        // A one-word command takes everything after its name, as cvarlist takes its prefix.
        if (command.verb == nullptr) return command.run(host, rest);
        // A verb that takes nothing takes nothing: "plugin list x" is no command.
        if (verb == command.verb && (*command.argument != '\0' || argument.empty())) return command.run(host, argument);
        // Collects the verb usages without "plugin " for the error: substr drops the name and its
        // space.
        verbs.push_back(usageOf(command).substr(name.size() + 1));
    }
    std::string expected;
    // Joins as "list, load PATH, unload NAME or reload NAME": commas between, with "or" before the
    // last.
    for (std::size_t i = 0; i < verbs.size(); ++i) {
        expected += (i == 0 ? "" : i + 1 == verbs.size() ? " or " : ", ") + verbs[i];
    }
    host.console().error(fmt::format("{}: expected {}, found '{}'", name, expected, echoed(rest)));
    return false;
}

}  // namespace simhost
