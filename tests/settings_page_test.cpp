// The Padwatch settings page inside the host's GUI, headless: mouse and keys
// are injected frame by frame as ImGui 1.86 reads them.
#include <cmath>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "gui/gui_host.h"
#include "support/padwatch_host.h"

namespace {

using simhost::GuiInput;

// Each test starts with the plugin's settings page attached to the GUI host and one frame already
// drawn. Every write the plugin requests from then on is appended to `writes`, in the order it
// happened.
class SettingsPage : public testing::Test {
protected:
    testsupport::PadwatchHost padwatch;
    simhost::GuiHost gui;
    // This holds each requested write: the variable's name and the value in the variant type its
    // control produces. The tests read it after injecting frames.
    std::vector<simhost::PluginWrite> writes;

    void SetUp() override {
        // A fatal assertion in SetUp skips the test body, so page() below is never called with no
        // page attached.
        ASSERT_TRUE(gui.attach(*padwatch.plugin));
        // The observer is registered before the first frame, so a write made while drawing any
        // frame is recorded.
        padwatch.host.cvars().observePluginWrites([this](const simhost::PluginWrite& w) { writes.push_back(w); });
        gui.frame();
    }

    // Every test reads the host's first page, and the layout numbers the helpers use come from it.
    const simhost::SettingsPage& page() const { return gui.pages().front(); }
    // Centre of the control on `row` (0 checkbox, 1 colour, 2 slider), `x` pixels into it.
    ImVec2 onRow(int row, float x) const {
        // Rows are stacked one frame height plus the vertical item spacing apart. For example,
        // with height 19 and spacing 4, row 2's centre is 2 * 23 + 9.5 = 55.5 pixels below
        // contentOrigin.
        const float height = ImGui::GetFrameHeight();
        const float step = height + ImGui::GetStyle().ItemSpacing.y;
        return ImVec2(page().contentOrigin.x + x, page().contentOrigin.y + static_cast<float>(row) * step + height / 2);
    }
    // Each call is exactly one frame. The fields passed are mouse position, button held, Ctrl
    // held, typed text and Enter.
    void move(ImVec2 at, bool down, bool ctrl = false) { gui.frame(GuiInput{at, down, ctrl, "", false}); }
    // ImGui sees a click only as a press that follows a frame with the button up. The release on
    // the third frame completes it at the same spot.
    void click(ImVec2 at, bool ctrl = false) {
        move(at, false, ctrl);
        move(at, true, ctrl);
        move(at, false, ctrl);
    }
    // Text and Enter go on separate frames, then one idle frame follows. The mouse stays at (-1,
    // -1) with its button up, so only keys act.
    void typeAndEnter(const std::string& text) {
        gui.frame(GuiInput{{-1, -1}, false, false, text, false});
        gui.frame(GuiInput{{-1, -1}, false, false, "", true});
        gui.frame(GuiInput{{-1, -1}, false, false, "", false});
    }
    // std::get throws if a write to `variable` holds something other than a float, and that fails
    // the test.
    std::vector<float> floatWritesTo(const std::string& variable) const {
        std::vector<float> values;
        for (const auto& w : writes) {
            if (w.variable == variable) values.push_back(std::get<float>(w.requested));
        }
        return values;
    }
    // This lists the windows ImGui drew in the current frame, keeping either only popups or only
    // non-popup windows, by the popup flag.
    static std::vector<std::string> activeWindows(bool popups) {
        std::vector<std::string> names;
        for (ImGuiWindow* window : GImGui->Windows) {
            if (window->Active && ((window->Flags & ImGuiWindowFlags_Popup) != 0) == popups)
                names.push_back(window->Name);
        }
        return names;
    }
};

// Five idle frames with the mouse away from the controls must request no write. Apart from popups,
// only the host's "Padwatch" window may be drawn.
TEST_F(SettingsPage, IsTitledAndDrawsIntoTheHostWindowOnly) {
    EXPECT_EQ(page().title, "Padwatch");
    for (int i = 0; i < 5; ++i) move(ImVec2(900, 600), false);
    EXPECT_TRUE(writes.empty()) << "no control changed, so nothing is written";
    EXPECT_EQ(activeWindows(false), std::vector<std::string>{"Padwatch"}) << "the page begins no window of its own";
}

TEST_F(SettingsPage, CheckboxWritesOneThenZeroAndTheBoundCellFollows) {
    // The checkbox square is one frame height wide, so half of that hits its middle.
    const ImVec2 box = onRow(0, ImGui::GetFrameHeight() / 2);
    click(box);
    ASSERT_EQ(writes.size(), 1U);
    EXPECT_EQ(writes[0].variable, "enable");
    EXPECT_EQ(std::get<int>(writes[0].requested), 1);
    // The plugin's enabled value follows the write at once, with no extra frame needed.
    EXPECT_TRUE(*padwatch.padwatch().enabled);
    // While enabled, a pickup at this position stores the current time, 20, in slot 2.
    padwatch.setTime(20.0);
    padwatch.pickupAt(Vector{3584, 0, 73});
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2), 20.0F);

    click(box);
    ASSERT_EQ(writes.size(), 2U);
    EXPECT_EQ(std::get<int>(writes[1].requested), 0);
    EXPECT_FALSE(*padwatch.padwatch().enabled);
    // Once disabled, a pickup at time 25 leaves slot 2 at the 20 recorded earlier.
    padwatch.setTime(25.0);
    padwatch.pickupAt(Vector{3584, 0, 73});
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(2), 20.0F);
}

TEST_F(SettingsPage, DraggingTheSliderStaysWithinItsRange) {
    // The drag overshoots the slider on both sides: it runs from the middle to three widths right,
    // then to two widths left of its start.
    const float width = page().itemWidth;
    move(onRow(2, width / 2), false);
    move(onRow(2, width / 2), true);
    // Moving 40 pixels per frame with the button held gives many writes, and the check below needs
    // more than five.
    for (float x = width / 2; x <= width * 3; x += 40) move(onRow(2, x), true);
    // Past the right edge, the value stays at the top of the range, 10.
    EXPECT_EQ(*padwatch.padwatch().textScale, 10.0F);
    for (float x = width * 3; x >= -width * 2; x -= 40) move(onRow(2, x), true);
    move(onRow(2, -width * 2), false);

    const auto values = floatWritesTo("scale");
    ASSERT_GT(values.size(), 5U);
    for (const float v : values) {
        EXPECT_GE(v, 1.0F);
        EXPECT_LE(v, 10.0F);
    }
    // The drag ends far left, so the last write is the bottom of the range, 1.
    EXPECT_EQ(values.back(), 1.0F);
    EXPECT_EQ(*padwatch.padwatch().textScale, 1.0F);
}

TEST_F(SettingsPage, ATypedValueIsWrittenUnchangedAndTheHostClampsIt) {
    // The control is grabbed at the slider's middle, on row 2.
    const ImVec2 slider = onRow(2, page().itemWidth / 2);
    click(slider, true);  // Ctrl+click opens the slider's text entry
    typeAndEnter("12.5");
    // Written on each frame the entry differs from the variable, which the host holds at 10.
    const auto values = floatWritesTo("scale");
    ASSERT_FALSE(values.empty());
    // Each write carries the typed 12.5 itself, never the clamped value.
    for (const float v : values) EXPECT_EQ(v, 12.5F);
    // The host clamps what it stores: its text reads "10", and the plugin's bound value follows.
    EXPECT_EQ(padwatch.host.cvars().find("scale")->text(), "10");
    EXPECT_EQ(*padwatch.padwatch().textScale, 10.0F);
}

TEST_F(SettingsPage, ThePickerWritesTheControlValueTimes255Unrounded) {
    // The colour swatch sits at the left of row 1, one frame height square.
    const ImVec2 swatch = onRow(1, ImGui::GetFrameHeight() / 2);
    click(swatch);
    move(ImVec2(-1, -1), false);  // a popup is laid out on its first frame and shown from the next
    // Opening the picker alone must request no write.
    ASSERT_EQ(activeWindows(true).size(), 1U) << "the swatch opens the picker popup";
    EXPECT_TRUE(writes.empty());

    // Press inside the saturation/value square, then learn its corner from where ImGui says the press landed.
    ImGuiWindow* popup = nullptr;
    // The popup is found by its flag among the windows drawn this frame; if there were several,
    // the last one found is kept.
    for (ImGuiWindow* window : GImGui->Windows) {
        if (window->Active && (window->Flags & ImGuiWindowFlags_Popup)) popup = window;
    }
    ASSERT_NE(popup, nullptr);
    // This point, 40 and 60 pixels into the popup, is taken to lie inside the saturation/value
    // square.
    const ImVec2 inside(popup->Pos.x + 40, popup->Pos.y + 60);
    move(inside, true);
    // ActiveIdClickOffset is the press position minus the pressed item's top-left. Subtracting it
    // from the press point gives that top-left corner.
    const ImVec2 corner(inside.x - GImGui->ActiveIdClickOffset.x, inside.y - GImGui->ActiveIdClickOffset.y);
    ASSERT_FALSE(writes.empty());

    // Far left is saturation 0, so red, green and blue all equal the value. The value falls linearly down
    // the square: one sample gives its height, and halfway down is then value 0.5.
    move(ImVec2(corner.x - 100, corner.y + 20), true);
    const float sampled = std::get<LinearColor>(writes.back().requested).R / 255.0F;
    // Worked example: if R is 204, the value 20 pixels down is 0.8, so the height is round(20 /
    // 0.2) = 100 pixels. Half of that, 50 pixels, is value 0.5.
    const float span = std::round(20.0F / (1.0F - sampled));
    move(ImVec2(corner.x - 100, corner.y + span / 2), true);
    move(ImVec2(corner.x - 100, corner.y + span / 2), false);

    // Every write made during the whole drag stays within 0 to 255 on each channel.
    for (const auto& w : writes) {
        const auto color = std::get<LinearColor>(w.requested);
        for (const float channel : {color.R, color.G, color.B, color.A}) {
            EXPECT_GE(channel, 0.0F);
            EXPECT_LE(channel, 255.0F);
        }
    }
    const auto last = std::get<LinearColor>(writes.back().requested);
    // 0.5 times 255 gives 127.5 exactly, so an unrounded write shows as .5 here.
    EXPECT_EQ(last.R, 127.5F);
    EXPECT_EQ(last.G, 127.5F);
    EXPECT_EQ(last.B, 127.5F);
    EXPECT_EQ(last.A, 255.0F);
    // The host's variable stores the same unrounded value.
    EXPECT_EQ(padwatch.host.cvars().find("ui_color")->colorValue().R, 127.5F);
}

}  // namespace
