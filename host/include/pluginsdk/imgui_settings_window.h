// A settings page drawn with Dear ImGui 1.86. Each module has its own copy of
// the GUI library, whose current context stays empty until the host hands its
// own over; a page that forgets to take it crashes on its first draw. Derive
// a page from this class and the context is taken for you.
//
// Compiled into the module, with the module's ImGui: include it only in a
// module built with a settings page (pluginsdk_add_plugin(... SETTINGS_PAGE),
// or `pkg-config --cflags --libs pluginsdk imgui`).
#pragma once

#include <cstdint>

#include <imgui.h>

#include "pluginsdk/plugin.h"

// The host's context is a Dear ImGui 1.86 one: a page compiled against another version would read
// it with another layout and crash in it.
static_assert(IMGUI_VERSION_NUM == 18600, "a settings page needs Dear ImGui 1.86, the version of the host's context");

namespace pluginsdk {

class ImGuiSettingsWindow : public BakkesMod::Plugin::PluginSettingsWindow {
public:
    void AdoptGuiContext(std::uintptr_t context) override {
        ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
    }
};

}  // namespace pluginsdk
