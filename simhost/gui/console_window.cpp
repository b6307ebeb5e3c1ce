/*
 * Draws the console as one window: a scrolling list of the host console's recent lines, with
 * warnings and errors coloured, over a one-line command box. Each call is one frame; `shownLines`
 * carries the line count between frames so the list jumps to the bottom only when lines arrive,
 * and `input` keeps a half-typed command until Enter hands it back.
 */
#include "gui/console_window.h"

#include <imgui.h>
#include <imgui_stdlib.h>

namespace simhost {

std::optional<std::string> ConsoleWindow::draw(const Host& host, bool* open) {
    std::optional<std::string> entered;
    ImGui::SetNextWindowPos(ImVec2(40.0F, 300.0F), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(620.0F, 300.0F), ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Console", open)) {
        const float inputHeight = ImGui::GetFrameHeightWithSpacing();
        // A negative height leaves exactly one input row free under the list.
        if (ImGui::BeginChild("lines", ImVec2(0.0F, -inputHeight), true)) {
            const auto& lines = host.console().recentLines();
            // The clipper submits only the rows in view, so a long history costs about a
            // screenful.
            ImGuiListClipper clipper;
            clipper.Begin(static_cast<int>(lines.size()));
            while (clipper.Step()) {
                for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
                    const ConsoleLine& line = lines[static_cast<std::size_t>(i)];
                    const bool marked = line.kind != LineKind::Log;
                    if (marked) {
                        ImGui::PushStyleColor(ImGuiCol_Text, line.kind == LineKind::Error
                                                                 ? ImVec4(1.0F, 0.45F, 0.4F, 1.0F)
                                                                 : ImVec4(1.0F, 0.8F, 0.35F, 1.0F));
                    }
                    ImGui::TextUnformatted(line.text().c_str());
                    if (marked) ImGui::PopStyleColor();
                }
            }
            // Follow new lines while the view is at the bottom.
            if (host.console().lineCount() != shownLines && ImGui::GetScrollY() >= ImGui::GetScrollMaxY() - 20) {
                ImGui::SetScrollHereY(1.0F);
            }
            shownLines = host.console().lineCount();
        }
        ImGui::EndChild();
        ImGui::SetNextItemWidth(-1.0F);
        if (ImGui::InputText("##command", &input, ImGuiInputTextFlags_EnterReturnsTrue)) {
            // Moving then clearing leaves the box empty, since a moved-from string has no promised
            // contents.
            entered = std::move(input);
            input.clear();
            ImGui::SetKeyboardFocusHere(-1);
        }
    }
    ImGui::End();
    return entered;
}

}  // namespace simhost
