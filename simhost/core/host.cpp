/*
 * Owns the console, config, variables, registries, simulated world and loaded plugins, and every
 * load, unload, command and fired event enters through it. Loads check the canonical path and the
 * record's class name before a plugin starts, and a reload keeps the plugin's slot and load
 * position. After each entry, settle runs what plugins queued unless a frame holds them, and a
 * draining flag keeps those runs from nesting.
 */
#include "core/host.h"

#include <algorithm>

#include <fmt/format.h>

#include "console/command_line.h"
#include "core/host_commands.h"
#include "crash/plugin_call.h"
#include "input/echo.h"

namespace simhost {

// Members are built in declaration order, so hostConsole exists before configStore and registry
// take it. Fired function names go to the hook registry, and host command names are reserved among
// notifiers. A write the world refuses is logged under the plugin whose call is running, else
// under "the host".
Host::Host() : configStore(hostConsole), registry(hostConsole, configStore) {
    for (const FiredFunction& function : firedFunctions) hookRegistry.declareFired(function.name);
    for (const HostCommand& command : hostCommands) notifierRegistry.reserve(command.name);
    gameWorld.onRefusedWrite([this](const std::string& refusal) {
        const PluginCallRecord& running = PluginCall::current();
        hostConsole.error(fmt::format("{}: {}", running.active ? running.who : "the host", refusal));
    });
}

Host::~Host() { unloadAll(); }

HostServices Host::services() {
    return HostServices{hostConsole, configStore, registry,         hookRegistry,  drawableRegistry,
                        gameWorld,   pluginTasks, notifierRegistry, queuedCommands};
}

LoadedPlugin& Host::loadPlugin(const std::filesystem::path& path) {
    // nextSlot only grows, so no two loads get one slot, and position loaded.size() puts the
    // plugin last.
    LoadedPlugin& plugin = loadInto(path, nextSlot++, loaded.size());
    settle();
    return plugin;
}

LoadedPlugin& Host::reloadPlugin(const LoadedPlugin& plugin) {
    // Read now, because unloadPlugin below destroys what this reference names.
    const std::size_t slot = plugin.slot();
    const auto at = std::find_if(loaded.begin(), loaded.end(), [&](const auto& p) { return p.get() == &plugin; });
    const auto position = static_cast<std::size_t>(at - loaded.begin());
    OpenedModule next;
    try {
        // The gate ignores the plugin being replaced, so its own class name passes; a refusal here
        // leaves it loaded and becomes ReloadRefused.
        next = LoadedPlugin::open(plugin.path(), uniqueNames(&plugin));
    } catch (const PluginLoadError& error) {
        hostConsole.error(error.what());
        throw ReloadRefused(error.what());
    }
    unloadPlugin(plugin);
    LoadedPlugin& reloaded = startInto(std::move(next), slot, position);
    settle();
    return reloaded;
}

LoadedPlugin::RecordGate Host::uniqueNames(const LoadedPlugin* replacing) const {
    // A plugin is named by its class name (in draw logs, summaries, commands): two of one name cannot load.
    return [this, replacing](const PluginExportRecord& record) -> std::optional<std::string> {
        for (const auto& plugin : loaded) {
            if (plugin.get() != replacing && std::string_view(plugin->record().className) == record.className) {
                return fmt::format("a plugin named {} is already loaded, from {}", echoedName(record.className),
                                   echoed(plugin->path().string()));
            }
        }
        return std::nullopt;
    };
}

LoadedPlugin& Host::startInto(OpenedModule module, std::size_t slot, std::size_t position) {
    // When start throws, nothing is inserted, and the error is logged and rethrown as is.
    try {
        loaded.insert(loaded.begin() + static_cast<std::ptrdiff_t>(std::min(position, loaded.size())),
                      LoadedPlugin::start(std::move(module), services(), slot));
    } catch (const PluginLoadError& error) {
        hostConsole.error(error.what());
        throw;
    }
    // The same clamp finds the new plugin: with two loaded and position 5, it went in at index 2
    // and is read at min(5, 2) = 2.
    LoadedPlugin& added = *loaded[std::min(position, loaded.size() - 1)];
    if (pluginEvents.loaded) pluginEvents.loaded(added);
    return added;
}

LoadedPlugin& Host::loadInto(const std::filesystem::path& path, std::size_t slot, std::size_t position) {
    std::error_code ignored;
    // Canonical forms make "x.so" and "./x.so" one module; filesystem errors are ignored.
    const auto canonical = std::filesystem::weakly_canonical(path, ignored);
    for (const auto& plugin : loaded) {
        if (std::filesystem::weakly_canonical(plugin->path(), ignored) == canonical) {
            const PluginLoadError error(terminalLine(fmt::format("{}: module refused: already loaded", path.string())));
            hostConsole.error(error.what());
            throw error;
        }
    }
    OpenedModule module;
    try {
        module = LoadedPlugin::open(path, uniqueNames(nullptr));
    } catch (const PluginLoadError& error) {
        hostConsole.error(error.what());
        throw;
    }
    return startInto(std::move(module), slot, position);
}

void Host::unloadPlugin(const LoadedPlugin& plugin) {
    if (pluginEvents.unloading) pluginEvents.unloading(plugin);
    // Erasing destroys it, which runs the unload sequence.
    std::erase_if(loaded, [&](const auto& candidate) { return candidate.get() == &plugin; });
    settle();
}

// No settle follows, so what these unloads queue stays queued.
void Host::unloadAll() {
    // Last loaded, first unloaded.
    while (!loaded.empty()) {
        if (pluginEvents.unloading) pluginEvents.unloading(*loaded.back());
        loaded.pop_back();
    }
}

bool Host::executeCommand(std::string_view command) {
    bool done = false;
    // nullopt means the first word is no host command; any other result, even a failure, ends the
    // search.
    if (const auto hostCommand = runHostCommand(*this, command)) {
        done = *hostCommand;
    } else if (runNotifier(command)) {
        done = true;
    } else {
        // Every other first word the console knows, for the nearest name to an unknown one.
        std::vector<std::string> commands;
        for (const auto& [name, notifier] : notifierRegistry.all()) commands.push_back(name);
        for (const HostCommand& each : hostCommands) commands.emplace_back(each.name);
        // Qualified, this reaches the free executeCommand, not this member.
        done = simhost::executeCommand(command, registry, hostConsole, commands);
    }
    settle();
    return done;
}

void Host::fireEvent(std::string_view functionName, pluginsdk::runtime::Actor* caller) {
    // Observers hear the function before any hook runs, and settle then runs what the hooks
    // queued.
    for (const FiredObserver& observer : firedObservers) observer(functionName, caller);
    hookRegistry.fire(functionName, caller);
    settle();
}

bool Host::runNotifier(std::string_view command) {
    std::vector<std::string> words = commandWords(command);
    if (words.empty()) return false;
    const Notifier* notifier = notifierRegistry.find(words[0]);
    if (notifier == nullptr) return false;
    // A copy: the notifier may replace itself while it runs.
    const NotifierCallback callback = notifier->callback;
    callback(std::move(words));
    return true;
}

void Host::endFrame() {
    framing = false;
    settle();
}

void Host::settle() {
    if (!framing) runQueuedCommands();
}

void Host::runQueuedCommands() {
    // executeCommand below settles, which lands here again; the flag makes that inner call return,
    // so this loop alone drains the queue, including what the commands it runs queue in turn.
    if (draining) return;
    draining = true;
    std::size_t ran = 0;
    while (auto next = queuedCommands.take()) {
        // The 1001st command is taken but not run, hence size() + 1 left; then the rest are
        // dropped.
        if (++ran > queuedCommandLimit) {
            hostConsole.error(
                fmt::format("queued commands: more than {} in one go, {} left unrun (a notifier that "
                            "queues itself?)",
                            queuedCommandLimit, queuedCommands.size() + 1));
            queuedCommands.clear();
            break;
        }
        if (next->echo) hostConsole.log("> " + next->command);
        if (queuedObserver) queuedObserver(next->command);
        executeCommand(next->command);
    }
    draining = false;
}

}  // namespace simhost
