// The module's boundary and the load sequence: the exported record, the two
// entry functions, the module state and what onLoad wires up.
#include "plugin/Padwatch.h"

#include "plugin_version.h"

#include "pluginsdk/export.h"

// Declared in this order so that module unload releases globalVarManager first, then instance.
std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin> instance;
std::shared_ptr<CVarManagerWrapper> globalVarManager;

extern "C" {

PLUGINSDK_EXPORT_SYMBOL PluginInstance* getPlugin() {
    if (!instance) {
        instance = std::shared_ptr<BakkesMod::Plugin::BakkesModPlugin>(new Padwatch());
    }
    return &instance;
}

PLUGINSDK_EXPORT_SYMBOL void deleteMe() {
    if (instance) {
        instance.reset();
    }
}

PLUGINSDK_EXPORT_SYMBOL extern const PluginExportRecord exports;
const PluginExportRecord exports = {
    PLUGINSDK_API_VERSION, 0, __FILE__, "Padwatch", "Padwatch", PADWATCH_VERSION_TEXT, 1, 0, &getPlugin, &deleteMe,
};

}  // extern "C"

void Padwatch::onLoad() {
    globalVarManager = varManager;

    game->RegisterDrawable([this](CanvasWrapper canvas) { drawCountdowns(canvas); });

    CVarWrapper enable = varManager->registerCvar("enable", "0", "Enables the plugin", true, true, 0, true, 1, false);
    enable.bindTo(enabled);
    varManager->registerCvar("ui_color", "#FFFF00FF", "color of background", true, false, 0, false, 0, true);
    CVarWrapper scale = varManager->registerCvar("scale", "5", "scale of ui", true, true, 1, true, 10, true);
    scale.bindTo(textScale);

    game->HookEventWithCaller<CarWrapper>(
        "Function TAGame.VehiclePickup_TA.OnPickUp",
        [this](CarWrapper car, void* /*params*/, std::string /*eventName*/) { onPickup(car); });
    game->HookEvent("Function GameEvent_Soccar_TA.ReplayPlayback.BeginState",
                    [this](std::string /*eventName*/) { resetTimers(); });
    game->HookEvent("Function TAGame.GameEvent_TA.ResetPlayers", [this](std::string /*eventName*/) { resetTimers(); });
}
