// The plugin base classes' members. This file is compiled into every plugin
// module (and into the host, which needs the same type information for its
// checked cast to the settings interface), so that each module defines and
// exports them itself.
#include "pluginsdk/plugin.h"

namespace BakkesMod::Plugin {

BakkesModPlugin::BakkesModPlugin() = default;
BakkesModPlugin::BakkesModPlugin(const BakkesModPlugin& other) = default;
BakkesModPlugin::BakkesModPlugin(BakkesModPlugin&& other) noexcept = default;
BakkesModPlugin::~BakkesModPlugin() = default;
BakkesModPlugin& BakkesModPlugin::operator=(const BakkesModPlugin& other) = default;
BakkesModPlugin& BakkesModPlugin::operator=(BakkesModPlugin&& other) noexcept = default;
void BakkesModPlugin::onLoad() {}
void BakkesModPlugin::onUnload() {}

PluginSettingsWindow::~PluginSettingsWindow() = default;

}  // namespace BakkesMod::Plugin
