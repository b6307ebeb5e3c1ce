// The host's GUI: owns the Dear ImGui context, hands it to each plugin that
// has a settings page, and draws every page inside a host window titled by
// the page. It runs headless as well (no renderer: frames are stepped and
// input is injected), which is how the settings page tests and the checker
// drive it; `simhost play` gives it a real window.
#pragma once

#include <string>
#include <vector>

#include <imgui.h>

#include "loader/loaded_plugin.h"

namespace simhost {

// One frame's input in the terms ImGui 1.86 reads: mouse position and button,
// modifier, typed characters and the Enter key.
struct GuiInput {
    ImVec2 mouse{-1.0F, -1.0F};
    bool mouseDown = false;
    bool ctrl = false;
    std::string typed;
    bool enter = false;
};

struct SettingsPage {
    LoadedPlugin* plugin;
    BakkesMod::Plugin::PluginSettingsWindow* window;
    std::string title;
    ImVec2 contentOrigin{};  // where the page's first control went in the last frame
    float itemWidth = 0.0F;  // the default control width the page had
};

// The play window's size when it opens, and the display a headless GUI draws for.
inline constexpr int windowWidth = 1280;
inline constexpr int windowHeight = 720;

class GuiHost {
public:
    explicit GuiHost(ImVec2 displaySize = ImVec2(windowWidth, windowHeight));
    GuiHost(const GuiHost&) = delete;
    GuiHost& operator=(const GuiHost&) = delete;
    ~GuiHost();

    ImGuiContext* context() const { return guiContext; }

    // Finds the plugin's settings interface by checked cast and adopts the
    // host's context into it. Returns false when the plugin has no page.
    bool attach(LoadedPlugin& plugin);
    void detach(const LoadedPlugin& plugin);
    const std::vector<SettingsPage>& pages() const { return settingsPages; }

    // Starts a frame with the given input; pages are drawn by drawPages.
    void beginFrame(const GuiInput& input, float deltaSeconds = 1.0F / 60.0F);
    // Starts a frame with whatever input a platform back end already gave ImGui.
    void beginFrame();
    // Each page in a host window of its own, titled by the page.
    void drawPages();
    // One "Settings" window with a tab per page, titled by the page; `open` is cleared when the user closes it.
    void drawSettingsWindow(bool* open);
    void endFrame();
    // beginFrame, drawPages, endFrame: one headless frame.
    void frame(const GuiInput& input = {});

private:
    ImGuiContext* guiContext;
    std::vector<SettingsPage> settingsPages;
};

}  // namespace simhost
