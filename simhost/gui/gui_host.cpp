/*
 * Owns one Dear ImGui context and runs frames through it: the constructor configures it once,
 * attach hands it to a plugin's settings window and records a page, and each frame is beginFrame,
 * then drawPages or drawSettingsWindow, then endFrame. Every call into a plugin runs inside its
 * plugin scope's guard, and attach adds no page when that guarded call does not succeed.
 */
#include "gui/gui_host.h"

#include <algorithm>
#include <cstdint>

#include "crash/crash_report.h"

namespace simhost {

namespace {

// Where ImGui 1.86 looks up the Enter key: an index of our choosing into io.KeysDown.
constexpr int enterKeyIndex = 13;

}  // namespace

GuiHost::GuiHost(ImVec2 displaySize) : guiContext(ImGui::CreateContext()) {
    ImGui::SetCurrentContext(guiContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the host keeps no GUI layout file
    io.DisplaySize = displaySize;
    io.KeyMap[ImGuiKey_Enter] = enterKeyIndex;
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    // Asking for the atlas pixels builds the font atlas, which ImGui needs before its first
    // NewFrame; the pixels themselves are dropped here.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);  // builds the atlas; a renderer uploads it
}

GuiHost::~GuiHost() { ImGui::DestroyContext(guiContext); }

bool GuiHost::attach(LoadedPlugin& plugin) {
    BakkesMod::Plugin::PluginSettingsWindow* window = plugin.settingsWindow();
    if (window == nullptr) return false;
    std::string title;
    const bool adopted = plugin.pluginScope().guard(settingsPageCall, [&] {
        // The context crosses into the plugin as an integer handle.
        window->AdoptGuiContext(reinterpret_cast<std::uintptr_t>(guiContext));
        title = window->GetPanelTitle();
    });
    if (!adopted) return false;
    // A page whose panel title is empty is shown under the plugin's name.
    settingsPages.push_back(SettingsPage{&plugin, window, title.empty() ? plugin.name() : title});
    return true;
}

void GuiHost::detach(const LoadedPlugin& plugin) {
    std::erase_if(settingsPages, [&](const SettingsPage& page) { return page.plugin == &plugin; });
}

void GuiHost::beginFrame(const GuiInput& input, float deltaSeconds) {
    // ImGui reads and writes the current context, so it is set before io is touched.
    ImGui::SetCurrentContext(guiContext);
    ImGuiIO& io = ImGui::GetIO();
    io.DeltaTime = deltaSeconds;
    io.MousePos = input.mouse;
    io.MouseDown[0] = input.mouseDown;
    io.KeyCtrl = input.ctrl;
    io.KeysDown[enterKeyIndex] = input.enter;
    // The unsigned char cast keeps bytes above 127 from sign-extending into huge code points.
    for (const char c : input.typed) io.AddInputCharacter(static_cast<unsigned char>(c));
    ImGui::NewFrame();
}

void GuiHost::beginFrame() {
    ImGui::SetCurrentContext(guiContext);
    ImGui::NewFrame();
}

void GuiHost::drawSettingsWindow(bool* open) {
    ImGui::SetNextWindowPos(ImVec2(40.0F, 40.0F), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(520.0F, 220.0F), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Settings", open)) {
        if (ImGui::BeginTabBar("plugins")) {
            for (SettingsPage& page : settingsPages) {
                if (ImGui::BeginTabItem(page.title.c_str())) {
                    // Taken inside the open tab and before the plugin draws, so it lies below the
                    // tab bar.
                    page.contentOrigin = ImGui::GetCursorScreenPos();
                    page.itemWidth = ImGui::CalcItemWidth();
                    page.plugin->pluginScope().guard(settingsPageCall, [&] { page.window->DrawSettingsPanel(); });
                    ImGui::EndTabItem();
                }
            }
            ImGui::EndTabBar();
        }
        if (settingsPages.empty()) ImGui::TextUnformatted("No loaded plugin has a settings page.");
    }
    ImGui::End();
}

void GuiHost::drawPages() {
    for (SettingsPage& page : settingsPages) {
        ImGui::SetNextWindowPos(ImVec2(0.0F, 0.0F), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(480.0F, 200.0F), ImGuiCond_FirstUseEver);
        if (ImGui::Begin(page.title.c_str())) {
            page.contentOrigin = ImGui::GetCursorScreenPos();
            page.itemWidth = ImGui::CalcItemWidth();
            page.plugin->pluginScope().guard(settingsPageCall, [&] { page.window->DrawSettingsPanel(); });
        }
        ImGui::End();
    }
}

void GuiHost::endFrame() {
    ImGui::SetCurrentContext(guiContext);
    ImGui::Render();
}

void GuiHost::frame(const GuiInput& input) {
    beginFrame(input);
    drawPages();
    endFrame();
}

}  // namespace simhost
