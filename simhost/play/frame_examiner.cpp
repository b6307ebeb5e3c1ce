/*
 * Draws the ImGui Inspector window for the play view: pause, step and overlay toggles, a frame and
 * camera line, and tabs listing the recorded draws, the match, ball, pads and cars, and the
 * console variables. A draw picked in the Draws tab is kept by index in selected. drawOverlays
 * later outlines that draw on the scene, can mark the pad it is centred on, and can ring each
 * pad's pickup radius. The first frame with any draws also prints one summary line to out, only
 * once per examiner.
 */
#include "play/frame_examiner.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "console/variable_listing.h"
#include "input/echo.h"
#include "run/pad_centring.h"

namespace simhost {

namespace {

// A scrolling table with these column headings; false when it is not shown (then no EndTable).
bool beginTable(const char* id, std::initializer_list<const char*> columns) {
    // When BeginTable returns false, ImGui expects no EndTable, so each caller returns straight
    // away.
    if (!ImGui::BeginTable(id, static_cast<int>(columns.size()),
                           ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY | ImGuiTableFlags_Borders)) {
        return false;
    }
    for (const char* column : columns) ImGui::TableSetupColumn(column);
    ImGui::TableHeadersRow();
    return true;
}

ImU32 colourOf(const LinearColor& color) {
    // Channels are read as 0..255 floats, clamped and then truncated: 300 gives 255, and 12.7
    // gives 12.
    const auto channel = [](float value) { return static_cast<int>(std::fmin(255.0F, std::fmax(0.0F, value))); };
    return IM_COL32(channel(color.R), channel(color.G), channel(color.B), channel(color.A));
}

// What the draw list shows of a draw: a text's text, a shape's kind and size.
std::string describedDraw(const DrawCall& call) {
    // Fill breaks out to the shared return below, and so does any value outside the enum, so every
    // path yields a string.
    switch (call.kind) {
        case DrawKind::Text:
            return echoed(call.text, 60);
        case DrawKind::Line:
            return fmt::format("line to ({:.1f}, {:.1f}), width {:g}", call.end.X, call.end.Y, call.width);
        case DrawKind::Box:
            return fmt::format("box {:g} x {:g}", call.size.X, call.size.Y);
        case DrawKind::Fill:
            break;
    }
    return fmt::format("fill {:g} x {:g}", call.size.X, call.size.Y);
}

}  // namespace

void FrameExaminer::draw(Host& host, const RecordingCanvas& canvas, std::size_t frame, bool& paused, bool& step,
                         bool* open, std::ostream& out) {
    // FirstUseEver places and sizes the window only the first time, leaving later moves by the
    // user alone.
    ImGui::SetNextWindowPos(ImVec2(700.0F, 40.0F), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(560.0F, 420.0F), ImGuiCond_FirstUseEver);
    // Begin's result only says whether the contents are visible; End is called below either way.
    if (ImGui::Begin("Inspector", open)) {
        // The buttons only flip the caller's flags; the caller acts on paused and step.
        if (ImGui::Button(paused ? "Resume (P)" : "Pause (P)")) paused = !paused;
        ImGui::SameLine();
        if (ImGui::Button("Step (.)")) step = true;
        ImGui::SameLine();
        ImGui::Checkbox("pickup radii", &showRadii);
        ImGui::SameLine();
        ImGui::Checkbox("projected point", &showSource);
        const World& world = host.world();
        const CameraPose& pose = canvas.pose();
        ImGui::Text("frame %zu  game clock %.3f s%s", frame, static_cast<double>(world.match().secondsElapsed()),
                    world.gameStatePresent() ? "" : " (no game state)");
        ImGui::Text("camera (%.1f, %.1f, %.1f)  rotation (%d, %d, %d)  fov %.1f", pose.location.X, pose.location.Y,
                    pose.location.Z, pose.rotation.Pitch, pose.rotation.Yaw, pose.rotation.Roll, pose.fov);
        if (ImGui::BeginTabBar("inspector")) {
            if (ImGui::BeginTabItem("Draws")) {
                drawList(canvas);
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Match")) {
                match(host.world());
                ImGui::EndTabItem();
            }
            if (ImGui::BeginTabItem("Variables")) {
                variables(host);
                ImGui::EndTabItem();
            }
            ImGui::EndTabBar();
        }
        // reported stays true for the examiner's lifetime, so only the first frame with draws is
        // printed.
        if (!reported && !canvas.calls().empty()) {
            const DrawCall& first = canvas.calls().front();
            const ImVec2 at = ImGui::GetWindowPos();
            // Text draws are quoted in full here, unlike the 60-character echo shown in the table.
            fmt::print(out, "{}\n",
                       terminalLine(fmt::format(
                           "inspector: frame {} lists {} draws, first {} {} at ({:g}, {:g}) scale ({:g}, {:g}); "
                           "window at ({:g}, {:g})",
                           frame, canvas.calls().size(), first.plugin,
                           first.kind == DrawKind::Text ? "\"" + first.text + "\"" : describedDraw(first),
                           first.position.X, first.position.Y, first.scaleX, first.scaleY, at.x, at.y)));
            reported = true;
        }
    }
    ImGui::End();
}

void FrameExaminer::drawList(const RecordingCanvas& canvas) {
    const auto& calls = canvas.calls();
    // The selection is an index into this frame's calls. It is dropped when the frame has fewer
    // calls, so it cannot point past the end.
    if (selected && *selected >= calls.size()) selected.reset();
    if (!beginTable("draws", {"plugin", "text", "position", "scale", "colour"})) return;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const DrawCall& call = calls[i];
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // The ##i suffix gives each row a unique, hidden ImGui id, so two draws from one plugin
        // select separately.
        const std::string label = fmt::format("{}##{}", echoed(call.plugin, 40), i);
        // SpanAllColumns makes the whole row clickable through this first cell.
        if (ImGui::Selectable(label.c_str(), selected == i, ImGuiSelectableFlags_SpanAllColumns)) selected = i;
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(describedDraw(call).c_str());
        ImGui::TableNextColumn();
        ImGui::Text("(%.1f, %.1f)", call.position.X, call.position.Y);
        ImGui::TableNextColumn();
        // Scale applies only to text, so shape rows leave this cell empty.
        if (call.kind == DrawKind::Text) ImGui::Text("%.3g x %.3g", call.scaleX, call.scaleY);
        ImGui::TableNextColumn();
        ImGui::Text("%g %g %g %g", call.color.R, call.color.G, call.color.B, call.color.A);
    }
    ImGui::EndTable();
}

void FrameExaminer::match(const World& world) const {
    const Match& game = world.match();
    ImGui::Text("score %d : %d  clock %.1f s%s", game.teamScore(0), game.teamScore(1),
                static_cast<double>(game.secondsRemaining()), game.overtime() ? " (overtime)" : "");
    if (world.ball()) {
        const Vector at = world.ball()->location();
        const Vector v = world.ball()->velocity();
        const Vector spin = world.ball()->angularVelocity();
        ImGui::Text("ball (%.0f, %.0f, %.0f)  velocity (%.0f, %.0f, %.0f)  spin (%.2f, %.2f, %.2f) rad/s  %s", at.X,
                    at.Y, at.Z, v.X, v.Y, v.Z, spin.X, spin.Y, spin.Z,
                    world.ball()->simulated() ? (world.ballInPlay() ? "simulated" : "out of play") : "on its path");
        const Car* toucher = world.lastToucher();
        // The echoed string is a temporary that lives to the end of this full expression, so its
        // c_str stays valid through the Text call.
        ImGui::Text("last touched by %s", toucher ? echoed(toucher->name(), 40).c_str() : "no car");
    } else {
        ImGui::TextUnformatted("no ball");
    }
    // The pads table comes before the cars table, both inside the Match tab.
    pads(world);
    if (!beginTable("cars", {"car", "team", "boost", "speed"})) return;
    for (const auto& car : world.cars()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(echoed(car->name(), 40).c_str());
        ImGui::TableNextColumn();
        // Any team number other than 0 shows as orange.
        ImGui::TextUnformatted(car->teamNumber() == 0 ? "0 blue" : "1 orange");
        ImGui::TableNextColumn();
        ImGui::Text("%.0f", static_cast<double>(car->boostAmount()));
        ImGui::TableNextColumn();
        // Speed is the velocity's length, its distance from the zero vector.
        ImGui::Text("%.0f", static_cast<double>(distanceBetween(car->velocity(), Vector{})));
    }
    ImGui::EndTable();
}

void FrameExaminer::pads(const World& world) const {
    if (!beginTable("pads", {"pad", "location", "boost", "state"})) return;
    for (const Pad& pad : world.pads()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%d", pad.index());
        ImGui::TableNextColumn();
        ImGui::Text("(%.0f, %.0f, %.0f)", pad.location().X, pad.location().Y, pad.location().Z);
        ImGui::TableNextColumn();
        ImGui::Text("%.0f", static_cast<double>(pad.boostAmount()));
        ImGui::TableNextColumn();
        if (pad.available()) {
            ImGui::TextUnformatted("available");
        } else {
            ImGui::Text("back in %.1f s", static_cast<double>(pad.secondsUntilAvailable()));
        }
    }
    ImGui::EndTable();
}

void FrameExaminer::variables(Host& host) const {
    if (!beginTable("variables", {"name", "value", "default", "bounds"})) return;
    for (const auto& name : host.cvars().names()) {
        const VariableListing listing = listingOf(*host.cvars().find(name));
        ImGui::TableNextRow();
        for (const std::string* text : {&listing.name, &listing.value, &listing.defaultValue}) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted(text->c_str());
        }
        ImGui::TableNextColumn();
        // substr(2) drops the first two characters of bounds before the persistence is appended;
        // with no bounds, only the persistence shows.
        const std::string bounds =
            listing.bounds.empty() ? listing.persistence : listing.bounds.substr(2) + ", " + listing.persistence;
        ImGui::TextUnformatted(bounds.c_str());
    }
    ImGui::EndTable();
}

void FrameExaminer::drawOverlays(ImDrawList& list, const Host& host, const RecordingCanvas& canvas) const {
    const World& world = host.world();
    if (showRadii) {
        // Each pad's pickup reach on the floor plane through it, as the camera sees it.
        constexpr int segments = 48;
        for (const Pad& pad : world.pads()) {
            std::vector<ImVec2> ring;
            for (int s = 0; s < segments; ++s) {
                const double angle = 2.0 * std::numbers::pi * s / segments;
                const Vector at{pad.location().X + pad.radius() * static_cast<float>(std::cos(angle)),
                                pad.location().Y + pad.radius() * static_cast<float>(std::sin(angle)),
                                pad.location().Z};
                // Each point on the pad's floor plane is projected separately, so the circle
                // appears as the ellipse the camera sees.
                const Vector2F p = canvas.project(at);
                ring.emplace_back(p.X, p.Y);
            }
            list.AddPolyline(ring.data(), static_cast<int>(ring.size()), IM_COL32(80, 220, 255, 200),
                             ImDrawFlags_Closed, 1.5F);
        }
    }
    // The selection is checked again against this canvas, since drawList may have kept an index
    // from another frame.
    if (!selected || *selected >= canvas.calls().size()) return;
    const DrawCall& call = canvas.calls()[*selected];
    const DrawBounds bounds = boundsOf(call);
    // The outline sits 2 pixels outside the draw's bounds, in the draw's own colour.
    list.AddRect(ImVec2(bounds.min.X - 2, bounds.min.Y - 2), ImVec2(bounds.max.X + 2, bounds.max.Y + 2),
                 colourOf(call.color), 0.0F, 0, 2.0F);
    if (!showSource) return;
    // Only when padCentredUnder finds a pad for this draw is that pad's location projected and
    // marked in red with its index and coordinates.
    if (const auto pad = padCentredUnder(call, canvas, world)) {
        const Vector at = world.pads()[*pad].location();
        const Vector2F p = canvas.project(at);
        list.AddCircleFilled(ImVec2(p.X, p.Y), 4.0F, IM_COL32(255, 80, 80, 255));
        const std::string label = fmt::format("pad {} ({:g}, {:g}, {:g})", *pad, at.X, at.Y, at.Z);
        list.AddText(ImVec2(p.X + 8, p.Y + 8), IM_COL32(255, 80, 80, 255), label.c_str());
    }
}

}  // namespace simhost
