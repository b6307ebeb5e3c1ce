/*
 * Gathers, frame by frame, what each plugin drew and which arena pads had a draw centred over
 * them, then prints it as text. record is called once per frame with that frame's canvas. Each
 * draw call updates its plugin's counts, texts and frame stretches, and recordPad either files it
 * under the pad it is centred on or counts it as elsewhere. print reads only these totals.
 */
#include "run/run_summary.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ostream.h>
#include <fmt/ranges.h>

#include "input/echo.h"
#include "run/pad_centring.h"

namespace simhost {

namespace {

// At most this many distinct texts are kept per plugin; any further distinct text only sets
// moreTexts.
constexpr std::size_t textsShown = 6;
constexpr std::size_t spansShown = 4;

}  // namespace

// Seeding each plugin here fixes perPlugin's order to load order, and a plugin that never draws
// still gets its "nothing drawn" line. A repeated name adds nothing.
RunSummary::RunSummary(const std::vector<std::string>& plugins) {
    for (const std::string& plugin : plugins) drawsOf(plugin);
}

// A linear search by name that appends a zeroed entry when the name is absent. The returned
// reference points into perPlugin, so a later insertion may invalidate it.
RunSummary::PluginDraws& RunSummary::drawsOf(const std::string& plugin) {
    const auto found =
        std::find_if(perPlugin.begin(), perPlugin.end(), [&](const PluginDraws& p) { return p.name == plugin; });
    if (found != perPlugin.end()) return *found;
    PluginDraws added;
    added.name = plugin;
    perPlugin.push_back(std::move(added));
    return perPlugin.back();
}

void RunSummary::record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world) {
    perPad.resize(world.pads().size());
    for (const DrawCall& call : canvas.calls()) {
        PluginDraws& plugin = drawsOf(call.plugin);
        ++plugin.draws;
        if (plugin.lastFrame != frame) {
            ++plugin.frames;
            // A gap in frames starts a new stretch: draws in frames 3, 4, 5 and 9 give spans (3,5)
            // and (9,9), with stretches at 2.
            const bool continues = plugin.lastFrame && *plugin.lastFrame + 1 == frame;
            if (!continues) ++plugin.stretches;
            // Once a fifth stretch starts, stretches exceeds spansShown, so spans neither grows
            // nor extends again and the first four stay intact.
            if (plugin.stretches <= spansShown) {
                if (continues) {
                    plugin.spans.back().second = frame;
                } else {
                    plugin.spans.emplace_back(frame, frame);
                }
            }
            plugin.lastFrame = frame;
        }
        if (call.kind != DrawKind::Text) {
            ++plugin.shapes;
        } else if (std::find(plugin.texts.begin(), plugin.texts.end(), call.text) == plugin.texts.end()) {
            if (plugin.texts.size() < textsShown) {
                plugin.texts.push_back(call.text);
            } else {
                plugin.moreTexts = true;
            }
        }
        recordPad(frame, t, canvas, world, call);
    }
}

void RunSummary::recordPad(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world,
                           const DrawCall& call) {
    // Counted per draw call, not per frame, so onPads plus elsewhere equals every call recorded.
    const std::optional<std::size_t> match = padCentredUnder(call, canvas, world);
    if (!match) {
        ++elsewhere;
        return;
    }
    ++onPads;
    PadDraws& pad = perPad[*match];
    if (!pad.first) pad.first = t;
    pad.last = t;
    // The frames == 0 test makes frame 0 count, which lastFrame's default of 0 would otherwise
    // hide.
    if (pad.frames == 0 || pad.lastFrame != frame) ++pad.frames;
    pad.lastFrame = frame;
}

std::vector<std::string> RunSummary::pluginNames() const {
    std::vector<std::string> names;
    for (const PluginDraws& plugin : perPlugin) names.push_back(plugin.name);
    return names;
}

void RunSummary::print(std::ostream& out, const World& world) const {
    for (const PluginDraws& plugin : perPlugin) {
        const std::string name = terminalLine(plugin.name.empty() ? "(no plugin)" : plugin.name);
        if (plugin.draws == 0) {
            fmt::print(out, "{}: nothing drawn\n", name);
            continue;
        }
        std::vector<std::string> texts;
        for (const std::string& text : plugin.texts) texts.push_back("\"" + echoed(text, 40) + "\"");
        // The "; " separator goes before the shape count only when a text list is printed before
        // it.
        const std::string shapes =
            plugin.shapes == 0 ? "" : fmt::format("{}{} lines and boxes", texts.empty() ? "" : "; ", plugin.shapes);
        fmt::print(out, "{}: {} draws in {} frames; {}{}{}\n", name, plugin.draws, plugin.frames,
                   texts.empty() ? "" : fmt::format("texts {}", fmt::join(texts, ", ")),
                   plugin.moreTexts ? " and others" : "", shapes);
        std::vector<std::string> spans;
        for (const auto& [from, to] : plugin.spans) {
            spans.push_back(from == to ? fmt::format("frame {}", from) : fmt::format("frames {} to {}", from, to));
        }
        fmt::print(out, "  drew in {}{}\n", fmt::join(spans, ", "),
                   plugin.stretches > plugin.spans.size()
                       ? fmt::format(" and {} more stretches", plugin.stretches - plugin.spans.size())
                       : "");
    }
    if (onPads == 0) return;
    fmt::print(out, "draws centred on an arena pad's projection (within 1.5 px), taken as drawn over it:\n");
    for (std::size_t i = 0; i < world.pads().size(); ++i) {
        const Vector at = world.pads()[i].location();
        const std::string where = fmt::format("pad {} ({:g}, {:g}, {:g})", i, at.X, at.Y, at.Z);
        // A pad with no first time had nothing centred over it. The size test covers pads beyond
        // those that record last sized perPad for.
        if (i >= perPad.size() || !perPad[i].first) {
            fmt::print(out, "  {:<28} nothing drawn over it\n", where);
        } else {
            fmt::print(out, "  {:<28} drawn over from {:.3f} s to {:.3f} s in {} frames\n", where, *perPad[i].first,
                       perPad[i].last, perPad[i].frames);
        }
    }
    if (elsewhere > 0) fmt::print(out, "  {} draw calls centred on no arena pad\n", elsewhere);
}

}  // namespace simhost
