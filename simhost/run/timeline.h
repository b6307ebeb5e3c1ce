// `run --timeline FILE.png|.svg`: what a run's chart shows, recorded frame by
// frame from what the host itself knows (render/timeline_chart.h lays it out, and
// picture/timeline_drawing.h draws it).
// A row per arena pad shows when the pad was away (taken, not yet respawned)
// and when something was drawn centred on it; a row per plugin shows when it
// drew at all; the scenario's events and the world's pickups are marked on the
// time axis. No plugin's rules are in it: why a plugin did not draw is the
// plugin's to say.
//
// What it keeps is bounded by the chart's pixels, not by the run: a column of
// states per pixel of the plot, at most `maxPadRows` pad rows (the rest are
// counted in a "+N more pads" row), and per column a mark per kind of event.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "backend/render_backend.h"
#include "canvas/recording_canvas.h"
#include "game/world.h"
#include "render/timeline_chart.h"
#include "scenario/scenario.h"

namespace simhost {

class Timeline {
public:
    explicit Timeline(const Scenario& scenario);

    // Frame k as it was drawn, after its events and pickups.
    void record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world);
    // The chart, as PNG or SVG by the file's extension. The reason when it cannot be drawn or written.
    std::optional<std::string> write(const RenderBackend& renderer, const std::filesystem::path& file,
                                     const std::vector<std::string>& plugins) const;

    static bool supported(const std::filesystem::path& file);  // ".png" or ".svg"

private:
    std::size_t columnOf(double t) const;
    void mark(double t, Mark kind);

    const Scenario& scenario;
    TimelineLayout layout;
    TimelineData data;
    std::vector<double> seenAvailableAt;  // per pad, to see the world's own pickups
    std::size_t seenGoals = 0;            // of the world's own goals and kickoffs
    std::size_t seenKickoffs = 0;
    std::size_t seenTouches = 0;
    std::size_t nextEvent = 0;
    std::vector<std::size_t> eventsByTime;
    std::optional<std::size_t> lastColumn;  // of the frame recorded last
    TimelineColumn lastFrame;               // its pads and drawers, no marks
};

}  // namespace simhost
