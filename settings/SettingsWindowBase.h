// Padwatch's name for the settings-page base its class layout is built on: the
// SDK's ImGui page, which takes over the host's GUI context (the module's own
// copy of the GUI library keeps its current-context pointer empty until the
// host hands one over). Nothing of its own: the SDK holds the one copy of that code.
#pragma once

#include "pluginsdk/imgui_settings_window.h"

class SettingsWindowBase : public pluginsdk::ImGuiSettingsWindow {};
