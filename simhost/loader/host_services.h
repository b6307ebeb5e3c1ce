// The parts of the host a loaded plugin is wired to.
#pragma once

#include "console/command_queue.h"
#include "console/config_store.h"
#include "console/console.h"
#include "console/cvar_registry.h"
#include "console/notifier_registry.h"
#include "game/drawable_registry.h"
#include "game/hook_registry.h"
#include "game/plugin_tasks.h"
#include "game/world.h"

namespace simhost {

struct HostServices {
    Console& console;
    ConfigStore& config;
    CVarRegistry& cvars;
    HookRegistry& hooks;
    DrawableRegistry& drawables;
    World& world;
    PluginTasks& tasks;
    NotifierRegistry& notifiers;
    CommandQueue& commands;
};

}  // namespace simhost
