// The plugin's side of the settings-page interface that is the same for every
// page: taking over the host's GUI context. The module's own copy of the GUI
// library keeps its current-context pointer empty until the host hands one over.
#pragma once

#include <cstdint>

#include "pluginsdk/plugin.h"

class SettingsWindowBase : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    void AdoptGuiContext(std::uintptr_t context) override;
};
