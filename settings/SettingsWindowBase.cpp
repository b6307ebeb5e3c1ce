/*
 * Makes the GUI context pointer the host passes current for this module's ImGui.
 */
#include "settings/SettingsWindowBase.h"

#include <imgui.h>

void SettingsWindowBase::AdoptGuiContext(std::uintptr_t context) {
    ImGui::SetCurrentContext(reinterpret_cast<ImGuiContext*>(context));
}
