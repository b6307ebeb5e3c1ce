// The smallest plugin worth copying: a console variable, a hook, a drawable
// that writes over every car, and a settings page with one control.
#include <string>

#include <imgui.h>

#include "pluginsdk/imgui_settings_window.h"
#include "pluginsdk/pluginsdk.h"

// Writes a line of text over every car of the current match once per frame, built from the
// hello_text variable and a count of the ResetPlayers events heard since loading. The hello_shown
// variable switches the drawing off, either from the console or from the settings page's checkbox.
// onLoad registers both variables, the counting hook and the drawable. draw reads both variables
// afresh on each frame, so a change shows on the next frame.
class HelloOverlay : public BakkesMod::Plugin::BakkesModPlugin, public pluginsdk::ImGuiSettingsWindow {
public:
    void onLoad() override {
        varManager->registerCvar("hello_text", "hello", "What is written over each car");
        varManager->registerCvar("hello_shown", "1", "Whether anything is written", true, true, 0, true, 1);
        game->HookEvent("Function TAGame.GameEvent_TA.ResetPlayers", [this](std::string) { ++resets; });
        game->RegisterDrawable([this](CanvasWrapper canvas) { draw(canvas); });
    }

    std::string GetPanelTitle() override { return "Hello overlay"; }
    void DrawSettingsPanel() override {
        CVarWrapper shown = varManager->getCvar("hello_shown");
        bool on = shown.getBoolValue();
        // Checkbox returns true only on a click, so the variable is written only when the user
        // changes it.
        if (ImGui::Checkbox("Show the text", &on)) shown.setValue(on ? 1 : 0);
    }

private:
    void draw(CanvasWrapper canvas) {
        if (!varManager->getCvar("hello_shown").getBoolValue()) return;
        ServerWrapper match = game->GetCurrentGameState();
        if (!match) return;
        const std::string text =
            varManager->getCvar("hello_text").getStringValue() + " (" + std::to_string(resets) + " resets)";
        canvas.SetColor(LinearColor{255, 255, 255, 255});
        for (const CarWrapper& car : match.GetCars()) {
            canvas.SetPosition(canvas.ProjectF(car.GetLocation()));
            canvas.DrawString(text, 2.0F, 2.0F);
        }
    }

    int resets = 0;
};

// The module's record and its two entry points.
PLUGINSDK_DEFINE_PLUGIN(HelloOverlay, "Hello overlay", "1.0.0", 1)
