// The parts of the host a loaded plugin is wired to.
#pragma once

#include "console/config_store.h"
#include "console/console.h"
#include "console/cvar_registry.h"
#include "game/world.h"
#include "registry/command_queue.h"
#include "registry/drawable_registry.h"
#include "registry/hook_registry.h"
#include "registry/notifier_registry.h"
#include "registry/plugin_tasks.h"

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
