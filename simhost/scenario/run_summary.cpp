/*
 * Gathers when countdowns were drawn over each arena pad during a run, and prints that. record
 * gives each draw of a frame to the pad whose screen projection its text is centred on, keeping
 * the first and last times and a count of frames. print lists every pad of the world and counts
 * the draws tied to no pad apart.
 */
#include "scenario/run_summary.h"

#include <cmath>

#include <fmt/format.h>
#include <fmt/ostream.h>

namespace simhost {

void RunSummary::record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world) {
    // perPad follows the world's pad count on each call, and resize keeps the earlier entries.
    perPad.resize(world.pads.size());
    for (const DrawCall& call : canvas.calls()) {
        ++drawCalls;
        const Vector2F extent = canvas.stringSize(call.text, call.scaleX, call.scaleY);
        // This is the centre of the text's box. At (100, 200) with an extent of (20, 10) it is
        // (110, 205), which a pad projected at (111, 204) matches.
        const float cx = call.position.X + extent.X / 2;
        const float cy = call.position.Y + extent.Y / 2;
        std::optional<std::size_t> match;
        for (std::size_t i = 0; i < world.pads.size(); ++i) {
            const Vector2F p = canvas.project(world.pads[i].location);
            // A pad matches within 1.5 pixels on each axis. When several pads are that close, the
            // last in the list wins.
            if (std::fabs(p.X - cx) <= 1.5F && std::fabs(p.Y - cy) <= 1.5F) match = i;
        }
        if (!match) {
            ++elsewhere;
            continue;
        }
        PadDraws& pad = perPad[*match];
        if (!pad.first) pad.first = t;
        pad.last = t;
        // Several draws over one pad in the same frame count as one frame.
        if (pad.frames == 0 || pad.lastFrame != frame) ++pad.frames;
        pad.lastFrame = frame;
    }
}

void RunSummary::print(std::ostream& out, const World& world) const {
    fmt::print(out, "{} draw calls\n", drawCalls);
    for (std::size_t i = 0; i < world.pads.size(); ++i) {
        const Vector& at = world.pads[i].location;
        const std::string where = fmt::format("pad {} ({:g}, {:g}, {:g})", i, at.X, at.Y, at.Z);
        // A pad past perPad's size, as when record never ran, is reported as undrawn.
        if (i >= perPad.size() || !perPad[i].first) {
            fmt::print(out, "  {:<28} no countdown drawn\n", where);
        } else {
            fmt::print(out, "  {:<28} countdown drawn from {:.3f} s to {:.3f} s in {} frames\n", where,
                       *perPad[i].first, perPad[i].last, perPad[i].frames);
        }
    }
    if (elsewhere > 0) fmt::print(out, "  {} draw calls centred on no arena pad\n", elsewhere);
}

}  // namespace simhost
