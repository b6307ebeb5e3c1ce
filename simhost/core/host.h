// The replacement host: console, variables and config, the simulated game,
// and the plugins loaded into it. The scenario runner, the window and the
// tests all drive a Host.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas/recording_canvas.h"
#include "console/config_store.h"
#include "console/console.h"
#include "console/cvar_registry.h"
#include "game/world.h"
#include "loader/loaded_plugin.h"
#include "registry/command_queue.h"
#include "registry/drawable_registry.h"
#include "registry/hook_registry.h"
#include "registry/notifier_registry.h"
#include "registry/plugin_tasks.h"

namespace simhost {

inline constexpr const char* pickupFunction = "Function TAGame.VehiclePickup_TA.OnPickUp";
inline constexpr const char* replayFunction = "Function GameEvent_Soccar_TA.ReplayPlayback.BeginState";
inline constexpr const char* resetFunction = "Function TAGame.GameEvent_TA.ResetPlayers";
inline constexpr const char* goalFunction = "Function Match.GoalScored";
inline constexpr const char* touchFunction = "Function TAGame.Car_TA.EventHitBall";
inline constexpr const char* countdownFunction = "Function GameEvent_Soccar_TA.Countdown.BeginState";
inline constexpr const char* roundStartFunction = "Function GameEvent_Soccar_TA.Active.StartRound";

// Every function this host fires on its own, when, and with which caller (`simhost hooks` prints it).
struct FiredFunction {
    const char* name;
    const char* when;
    const char* caller;
};
inline constexpr FiredFunction firedFunctions[] = {
    {pickupFunction, "a car takes a pad (automatic pickups, or a scenario's pickup event)", "the car"},
    {replayFunction, "a scenario's replay event", "none"},
    {resetFunction,
     "a scenario's reset event, or a kickoff: after a goal the simulated ball scored, or at the start "
     "of a match that kicks off",
     "none"},
    {goalFunction, "a scenario's goal event, or the simulated ball crossing a goal line",
     "the scoring car (the ball's last toucher), or none when there is none"},
    {touchFunction, "a car touches the simulated ball (a tick of contact after a tick without)", "the car"},
    {countdownFunction,
     "a kickoff's countdown begins (after the kickoff's reset, and at the start of a match that "
     "kicks off)",
     "none"},
    {roundStartFunction, "a kickoff's countdown ends: the cars may drive", "none"},
};

// How many queued commands one step may run: a notifier that queues itself again must not hang the host.
inline constexpr std::size_t queuedCommandLimit = 1000;

// Who must hear of plugins coming and going (the window's settings pages): told after a load,
// and before an unload, while the plugin is still whole.
struct PluginEvents {
    std::function<void(LoadedPlugin&)> loaded;
    std::function<void(const LoadedPlugin&)> unloading;
};

// The new build of a plugin was refused before the old one was unloaded: the old one runs on.
class ReloadRefused : public PluginLoadError {
public:
    using PluginLoadError::PluginLoadError;
};

class Host {
public:
    Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;
    ~Host();  // unloads every plugin, which saves the config

    Console& console() { return hostConsole; }
    const Console& console() const { return hostConsole; }
    ConfigStore& config() { return configStore; }
    CVarRegistry& cvars() { return registry; }
    HookRegistry& hooks() { return hookRegistry; }
    DrawableRegistry& drawables() { return drawableRegistry; }
    PluginTasks& tasks() { return pluginTasks; }
    NotifierRegistry& notifiers() { return notifierRegistry; }
    World& world() { return gameWorld; }
    const World& world() const { return gameWorld; }

    // Reads the config file; call before loading plugins so saved values apply. Returns why the
    // file cannot be the config (then none is used).
    std::optional<std::string> useConfig(const std::filesystem::path& path) { return configStore.open(path); }

    // Logs the refusal as one error line and rethrows it as PluginLoadError.
    LoadedPlugin& loadPlugin(const std::filesystem::path& path);
    void unloadPlugin(const LoadedPlugin& plugin);
    // Loads the plugin's module file afresh into the same place in the load and draw order. The new
    // build is opened and its record checked first, while the old one still runs: when that is
    // refused, ReloadRefused (logged) is thrown and the old plugin keeps running. Only then is the old
    // one unloaded; a refusal after that (its createInstance or onLoad failing) is a PluginLoadError,
    // and the plugin is gone.
    LoadedPlugin& reloadPlugin(const LoadedPlugin& plugin);
    void unloadAll();
    void setPluginEvents(PluginEvents events) { pluginEvents = std::move(events); }
    const std::vector<std::unique_ptr<LoadedPlugin>>& plugins() const { return loaded; }

    // A host command (host_commands.h), else a plugin's notifier, else "NAME VALUE" for a variable.
    bool executeCommand(std::string_view command);
    void fireEvent(std::string_view functionName, pluginsdk::runtime::Actor* caller = nullptr);
    // Hears each function the host fires, and its caller, before the function's hooks run, for as
    // long as the host lives: what expect events and tests check.
    using FiredObserver = std::function<void(std::string_view functionName, pluginsdk::runtime::Actor* caller)>;
    void addFiredObserver(FiredObserver observer) { firedObservers.push_back(std::move(observer)); }

    // A frame (session/frame.h) holds the commands plugins queue until its drawables have run; outside
    // a frame they run as soon as the host call that let the plugin queue them returns.
    void beginFrame() { framing = true; }
    // Hears each command a plugin queued (executeCommand) as it runs; and whether one runs now.
    void observeQueuedCommands(std::function<void(const std::string&)> observer) {
        queuedObserver = std::move(observer);
    }
    bool runningQueuedCommands() const { return draining; }
    // Runs the queued commands unless a frame holds them or they are running already: after a host
    // call into plugins that is not itself a command or an event (the window's settings pages).
    void settle();
    // Game time in float, as plugins read it and as their timeouts were set.
    void runDueTasks(double gameTime) { pluginTasks.runDue(static_cast<float>(gameTime)); }
    void endFrame();
    // Every plugin's drawables, in load and registration order, on this canvas (session/frame.h is a whole frame).
    // Each draw is recorded under the plugin that made it.
    void runDrawables(RecordingCanvas& canvas) { drawableRegistry.drawAll(canvas); }

private:
    HostServices services();

    Console hostConsole;
    ConfigStore configStore;
    CVarRegistry registry;
    HookRegistry hookRegistry;
    DrawableRegistry drawableRegistry;
    World gameWorld;
    PluginTasks pluginTasks;
    NotifierRegistry notifierRegistry;
    CommandQueue queuedCommands;
    bool framing = false;
    bool draining = false;
    std::function<void(const std::string&)> queuedObserver;
    std::vector<FiredObserver> firedObservers;
    LoadedPlugin& loadInto(const std::filesystem::path& path, std::size_t slot, std::size_t position);
    LoadedPlugin& startInto(OpenedModule module, std::size_t slot, std::size_t position);
    // Refuses a record whose class name a loaded plugin other than `replacing` has.
    LoadedPlugin::RecordGate uniqueNames(const LoadedPlugin* replacing) const;

    void runQueuedCommands();
    bool runNotifier(std::string_view command);

    std::vector<std::unique_ptr<LoadedPlugin>> loaded;
    std::size_t nextSlot = 0;
    PluginEvents pluginEvents;
};

}  // namespace simhost
