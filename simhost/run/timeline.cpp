/*
 * Builds the data for a run's timeline chart, with one column per plot pixel across the scenario's
 * duration, and hands it to the render backend to draw. The constructor orders the scenario's
 * events by time. record is then called once per frame in time order: it sets event and world
 * marks in columns and, for each shown pad, a bit for that pad's state in the frame's column.
 * write passes the gathered data and the plugin names to the backend's writeTimelineChart.
 */
#include "run/timeline.h"

#include <algorithm>
#include <numeric>
#include <optional>

#include "run/pad_centring.h"

namespace simhost {

namespace {

// What the chart marks an event with; none for an expect event, which changes nothing in the match.
std::optional<Mark> markOf(EventType type) {
    // Expect events get no mark. Every other type maps to one mark, with Reset and Replay sharing
    // one, as do BallState and CarState.
    switch (type) {
        case EventType::Pickup:
            return Mark::Pickup;
        case EventType::Reset:
        case EventType::Replay:
            return Mark::ResetOrReplay;
        case EventType::Console:
            return Mark::Console;
        case EventType::GameState:
            return Mark::GameState;
        case EventType::Goal:
            return Mark::Goal;
        case EventType::Boost:
            return Mark::Boost;
        case EventType::BallState:
        case EventType::CarState:
            return Mark::StateSet;
        case EventType::Hook:
            return Mark::Hook;
        case EventType::Expect:
            break;
    }
    return std::nullopt;
}

}  // namespace

bool Timeline::supported(const std::filesystem::path& file) {
    return file.extension() == ".png" || file.extension() == ".svg";
}

Timeline::Timeline(const Scenario& scenario) : scenario(scenario), eventsByTime(scenario.events.size()) {
    // The 1e-9 floor keeps the layout's duration positive for a zero-length scenario.
    layout.duration = std::max(scenario.duration, 1e-9);
    data.title = scenario.file.filename().string();
    data.duration = layout.duration;
    data.fps = scenario.fps;
    data.columns.resize(TimelineLayout::plotWidth);
    std::iota(eventsByTime.begin(), eventsByTime.end(), std::size_t{0});
    // Event indices are ordered by time, and the sort is stable so events at the same time keep
    // their file order. record walks them with the nextEvent cursor.
    std::stable_sort(eventsByTime.begin(), eventsByTime.end(),
                     [&](std::size_t a, std::size_t b) { return scenario.events[a].t < scenario.events[b].t; });
}

std::size_t Timeline::columnOf(double t) const {
    // The pixel x is taken relative to the plot's left edge and clamped between 0 and the last
    // column, so out-of-range times land on an edge column.
    const auto x = static_cast<std::size_t>(std::max(0, layout.xOf(t) - TimelineLayout::left));
    return std::min(x, data.columns.size() - 1);
}

void Timeline::mark(double t, Mark kind) {
    // Each mark kind is one bit of the column's 16-bit mask, so several kinds in one column
    // combine.
    data.columns[columnOf(std::clamp(t, 0.0, scenario.duration))].marks |=
        static_cast<std::uint16_t>(1U << static_cast<unsigned>(kind));
}

void Timeline::record(std::size_t, double t, const RecordingCanvas& canvas, const World& world) {
    if (data.padCount == 0) {
        data.padCount = world.pads().size();
        seenAvailableAt.assign(data.padCount, 0.0);
    }
    // The scenario's events fired by now, as the frame fired them.
    for (; nextEvent < eventsByTime.size() && scenario.events[eventsByTime[nextEvent]].t <= t; ++nextEvent) {
        const ScenarioEvent& event = scenario.events[eventsByTime[nextEvent]];
        if (const auto kind = markOf(event.type)) mark(event.t, *kind);
    }
    // The ball's own goals and the kickoffs after them, at this frame, where they were fired.
    for (; seenGoals < world.ballGoals(); ++seenGoals) mark(t, Mark::Goal);
    for (; seenKickoffs < world.kickoffs(); ++seenKickoffs) mark(t, Mark::Kickoff);
    for (; seenTouches < world.touches(); ++seenTouches) mark(t, Mark::Touch);
    // The world's own pickups: a pad that went away again.
    for (std::size_t i = 0; i < data.padCount; ++i) {
        const Pad& pad = world.pads()[i];
        if (pad.availableFrom() != seenAvailableAt[i]) {
            seenAvailableAt[i] = pad.availableFrom();
            // The mark goes at the time the respawn began: a pad available again from 14 s with a
            // 10 s respawn is marked at 4 s.
            mark(pad.availableFrom() - pad.respawnSeconds(), Mark::Pickup);
        }
    }
    // Pads past maxPadRows get no row, and draws over them are ignored below.
    const std::size_t rows = std::min(data.padCount, maxPadRows);
    const std::size_t at = columnOf(t);
    // Columns between two frames (fewer frames than pixels) show what held from the frame before.
    if (lastColumn) {
        for (std::size_t x = *lastColumn + 1; x < at; ++x) data.columns[x] = lastFrame;
    }
    TimelineColumn& column = data.columns[at];
    column.pads.resize(rows, 0);
    std::vector<bool> drawnOver(rows, false);
    for (const DrawCall& call : canvas.calls()) {
        if (const auto pad = padCentredUnder(call, canvas, world); pad && *pad < rows) drawnOver[*pad] = true;
        if (std::find(column.drawers.begin(), column.drawers.end(), call.plugin) == column.drawers.end()) {
            column.drawers.push_back(call.plugin);
        }
    }
    for (std::size_t i = 0; i < rows; ++i) {
        PadState state = PadState::Available;
        if (drawnOver[i]) {
            state = PadState::Drawn;
        } else if (!world.gameStatePresent()) {
            state = PadState::NoGameState;
        } else if (world.pads()[i].availableFrom() > t) {
            state = PadState::Away;
        }
        // States are bits OR-ed together, so a column that several frames fall into shows every
        // state any of them had. Within one frame, Drawn outranks NoGameState, which outranks
        // Away.
        column.pads[i] |= static_cast<unsigned char>(1U << static_cast<unsigned>(state));
    }
    // Where frames are sparser than columns, a column holds one frame: its state is that frame's.
    lastColumn = at;
    lastFrame.pads = column.pads;
    lastFrame.drawers = column.drawers;
}

std::optional<std::string> Timeline::write(const RenderBackend& renderer, const std::filesystem::path& file,
                                           const std::vector<std::string>& plugins) const {
    return renderer.writeTimelineChart(file, data, plugins);
}

}  // namespace simhost
