/*
 * Three ImGui controls edit the enable, ui_color and scale variables, converting between what each
 * variable stores and what its widget edits.
 */
#include "settings/settings_page.h"

#include <imgui.h>

namespace {

constexpr float channelScale = 255.0F;
constexpr ImGuiColorEditFlags colorEditFlags = 32;  // no numeric inputs: swatch, label and picker popup
constexpr float linearResponse = 1.0F;              // the slider's power argument: no curve

}  // namespace

void drawSettingsPage(CVarManagerWrapper& variables) {
    CVarWrapper enableVar = variables.getCvar("enable");
    bool enabledNow = enableVar.getBoolValue();
    // Written as 1 or 0 to fit the variable's registered range of 0 to 1.
    if (ImGui::Checkbox("Enable Big Padwatch", &enabledNow)) {
        enableVar.setValue(enabledNow ? 1 : 0);
    }

    CVarWrapper colorVar = variables.getCvar("ui_color");
    const LinearColor color = colorVar.getColorValue();
    // The colour variable holds channels from 0 to 255 while ColorEdit4 edits 0 to 1, so 255
    // becomes 1.0 here and turns back into 255 on write.
    float edited[4] = {color.R / channelScale, color.G / channelScale, color.B / channelScale, color.A / channelScale};
    if (ImGui::ColorEdit4("Change Color", edited, colorEditFlags)) {
        colorVar.setValue(LinearColor{edited[0] * channelScale, edited[1] * channelScale, edited[2] * channelScale,
                                      edited[3] * channelScale});
    }

    CVarWrapper scaleVar = variables.getCvar("scale");
    float scale = scaleVar.getFloatValue();
    // The bounds of 1 to 10 match those the scale variable is registered with.
    if (ImGui::SliderFloat("Max Text Scale", &scale, 1.0F, 10.0F, "%.3f", linearResponse)) {
        scaleVar.setValue(scale);
    }
}
