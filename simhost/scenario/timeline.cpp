/*
 * Builds a run's timeline chart one frame at a time and draws it with cairo at the end. record
 * folds each frame into the plot column its time falls in. It replays the scenario's events due by
 * then in time order, notes the pads the world took by itself, and tracks how long each taken pad
 * stays away. It then ORs one bit per pad state into the column, along with the plugins that drew.
 * write turns the columns into a row per pad and a row per plugin, then adds a time axis with
 * event markers and a legend, as an SVG surface or a PNG image.
 */
#include "scenario/timeline.h"

#include <algorithm>
#include <memory>
#include <numeric>

#include <cairo-svg.h>
#include <cairo.h>
#include <fmt/format.h>

#include "canvas/draw_placement.h"
#include "scenario/scene_motion.h"

namespace simhost {

namespace {

// A running pad whose centre is at least this far from the camera is shown as too far; the legend
// spells out the same number.
constexpr double drawDistanceLimit = 6000.0;

void setColour(cairo_t* cr, unsigned rgb) {
    // Example: 0x3CC864 splits into red 0x3C, green 0xC8 and blue 0x64, each divided by 255.
    cairo_set_source_rgb(cr, (rgb >> 16 & 0xFF) / 255.0, (rgb >> 8 & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// The state a column shows when it saw several: drawing wins, then the reasons for not drawing.
PadState shown(unsigned char seen) {
    // Example: a column that saw both TooFar and Drawn shows Drawn; one that saw none of the
    // listed states shows Idle.
    for (const PadState state : {PadState::Drawn, PadState::NoGameState, PadState::TooFar, PadState::OutOfView}) {
        if (seen & (1U << static_cast<unsigned>(state))) return state;
    }
    return PadState::Idle;
}

}  // namespace

bool Timeline::supported(const std::filesystem::path& file) {
    return file.extension() == ".png" || file.extension() == ".svg";
}

Timeline::Timeline(const Scenario& scenario)
    : scenario(scenario), columns(TimelineLayout::plotWidth), eventsByTime(scenario.events.size()) {
    // The floor keeps xOf from dividing by zero for a scenario of zero duration.
    layout.duration = std::max(scenario.duration, 1e-9);
    std::iota(eventsByTime.begin(), eventsByTime.end(), std::size_t{0});
    // Indices are sorted rather than the events themselves, and stably, so events at the same time
    // keep the scenario file's order.
    std::stable_sort(eventsByTime.begin(), eventsByTime.end(),
                     [&](std::size_t a, std::size_t b) { return scenario.events[a].t < scenario.events[b].t; });
}

std::size_t Timeline::columnOf(double t) const {
    // Example: t equal to the duration maps to left + plotWidth - 1, the last column. Times before
    // 0 clamp to column 0, and anything past the end clamps to the last column.
    const auto x = static_cast<std::size_t>(std::max(0, layout.xOf(t) - TimelineLayout::left));
    return std::min(x, columns.size() - 1);
}

void Timeline::record(std::size_t, double t, const RecordingCanvas& canvas, const World& world) {
    // The pad count is taken from the first frame whose world has pads; while the world has none,
    // this repeats every frame.
    if (padCount == 0) {
        padCount = world.pads.size();
        runningSince.assign(padCount, std::nullopt);
        seenAvailableAt.assign(padCount, 0.0);
    }
    // The scenario's events due by now, as the frame fired them.
    for (; nextEvent < eventsByTime.size() && scenario.events[eventsByTime[nextEvent]].t <= t; ++nextEvent) {
        const ScenarioEvent& event = scenario.events[eventsByTime[nextEvent]];
        switch (event.type) {
            case EventType::Pickup: {
                markers.push_back({event.t, 'p'});
                // Without a location, the pickup happens where the named car is at this frame's
                // time, not at the event's own time. With no car of that name it stays at the
                // origin, and if several cars share the name the last one wins.
                Vector at = event.location.value_or(Vector{});
                if (!event.location) {
                    for (const CarScript& car : scenario.cars) {
                        if (car.name == event.car) at = carLocationAt(car, t);
                    }
                }
                for (std::size_t i = 0; i < padCount; ++i) {
                    // Every pad whose radius covers the pickup point is taken, so one event can
                    // take several overlapping pads.
                    if (distanceBetween(at, world.pads[i].location) <= world.pads[i].radius) runningSince[i] = t;
                }
                break;
            }
            case EventType::Reset:
            case EventType::Replay:
                markers.push_back({event.t, 'r'});
                // A reset or replay makes every pad available again at once.
                std::fill(runningSince.begin(), runningSince.end(), std::nullopt);
                break;
            case EventType::Console:
                markers.push_back({event.t, 'c'});
                break;
            case EventType::GameState:
                markers.push_back({event.t, 'g'});
                break;
            // Hook events leave no marker.
            case EventType::Hook:
                break;
        }
    }
    // The world's own pickups: a pad that went away again.
    for (std::size_t i = 0; i < padCount; ++i) {
        const Pad& pad = world.pads[i];
        // A changed availableAt means the world took the pad itself, and the taking time is worked
        // back from the respawn. Example: availableAt 25 with respawn 10 puts the pickup at 15.
        if (pad.availableAt != seenAvailableAt[i]) {
            seenAvailableAt[i] = pad.availableAt;
            runningSince[i] = pad.availableAt - pad.respawn;
            markers.push_back({pad.availableAt - pad.respawn, 'p'});
        }
    }
    // Several frames can fall in one column: their states are ORed together and their drawers
    // merged, with each plugin listed once.
    Column& column = columns[columnOf(t)];
    column.pads.resize(padCount, 0);
    std::vector<bool> drawnOver(padCount, false);
    for (const DrawCall& call : canvas.calls()) {
        if (const auto pad = padUnder(call, canvas, world)) drawnOver[*pad] = true;
        if (std::find(column.drawers.begin(), column.drawers.end(), call.plugin) == column.drawers.end()) {
            column.drawers.push_back(call.plugin);
        }
    }
    for (std::size_t i = 0; i < padCount; ++i) {
        // A taken pad returns once its respawn time has passed. Taken at 15 with respawn 10, it
        // counts as away for frame times below 25 and as available from 25 on.
        if (runningSince[i] && t >= *runningSince[i] + world.pads[i].respawn) runningSince[i].reset();
        PadState state = PadState::Idle;
        // Drawing over a pad wins even while the pad is available. The other states apply only
        // while it is away, split by why nothing was drawn: no game state, the camera too far, or
        // else out of the view cone.
        if (drawnOver[i]) {
            state = PadState::Drawn;
        } else if (runningSince[i]) {
            if (!world.gameStatePresent) {
                state = PadState::NoGameState;
            } else if (distanceBetween(canvas.pose().location, world.pads[i].location) >= drawDistanceLimit) {
                state = PadState::TooFar;
            } else {
                state = PadState::OutOfView;
            }
        }
        column.pads[i] |= static_cast<unsigned char>(1U << static_cast<unsigned>(state));
    }
}

std::optional<std::string> Timeline::write(const std::filesystem::path& file,
                                           const std::vector<std::string>& plugins) const {
    // Each pad and each plugin gets a row; the 90 pixels below them hold the axis, its labels and
    // the legend.
    const std::size_t rows = padCount + plugins.size();
    const int height =
        TimelineLayout::top + static_cast<int>(rows) * (TimelineLayout::rowHeight + TimelineLayout::rowGap) + 90;
    const bool svg = file.extension() == ".svg";
    // An SVG surface writes to the file as it is drawn, while a PNG is drawn in memory and saved
    // at the end.
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        svg ? cairo_svg_surface_create(file.c_str(), TimelineLayout::width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, TimelineLayout::width, height),
        cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()), cairo_destroy);
    cairo_t* cr = context.get();
    setColour(cr, 0x15181F);
    cairo_paint(cr);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    setColour(cr, 0xFFFFFF);
    cairo_set_font_size(cr, 18);
    cairo_move_to(cr, 20, 32);
    const std::string title =
        fmt::format("{}: {} s at {:g} fps", scenario.file.filename().string(), scenario.duration, scenario.fps);
    cairo_show_text(cr, title.c_str());

    cairo_set_font_size(cr, 13);
    const auto label = [&](std::size_t row, const std::string& text) {
        setColour(cr, 0xDDDDDD);
        cairo_move_to(cr, 20, TimelineLayout::rowMiddle(row) + 5);
        cairo_show_text(cr, text.c_str());
    };
    const auto rowTop = [](std::size_t row) {
        return TimelineLayout::top + static_cast<int>(row) * (TimelineLayout::rowHeight + TimelineLayout::rowGap);
    };
    for (std::size_t pad = 0; pad < padCount; ++pad) {
        label(pad, fmt::format("pad {}", pad));
        for (std::size_t x = 0; x < columns.size(); ++x) {
            // Columns recorded before the pad count was known, or never reached by any frame, have
            // no entry for the pad and show as Idle.
            const unsigned char seen = pad < columns[x].pads.size() ? columns[x].pads[pad] : 0;
            setColour(cr, padStateColours[static_cast<std::size_t>(shown(seen))]);
            cairo_rectangle(cr, TimelineLayout::left + static_cast<double>(x), rowTop(pad), 1.0,
                            TimelineLayout::rowHeight);
            cairo_fill(cr);
        }
    }
    for (std::size_t p = 0; p < plugins.size(); ++p) {
        const std::size_t row = padCount + p;
        label(row, "plugin " + plugins[p]);
        for (std::size_t x = 0; x < columns.size(); ++x) {
            const auto& drawers = columns[x].drawers;
            const bool drew = std::find(drawers.begin(), drawers.end(), plugins[p]) != drawers.end();
            // A plugin-row cell takes the first pad colour when the plugin did not draw in that
            // column.
            setColour(cr, drew ? pluginRowColour : padStateColours[0]);
            cairo_rectangle(cr, TimelineLayout::left + static_cast<double>(x), rowTop(row), 1.0,
                            TimelineLayout::rowHeight);
            cairo_fill(cr);
        }
    }
    // The time axis, a tick a second (or fewer for long runs), and the events on it.
    const int axis = rowTop(rows) + 8;
    setColour(cr, 0xBBBBBB);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, TimelineLayout::left, axis + 0.5);
    cairo_line_to(cr, TimelineLayout::left + TimelineLayout::plotWidth, axis + 0.5);
    cairo_stroke(cr);
    // Example: a 75-second run gets a tick every 3 seconds, and a 20-second run one every second.
    // The 1e-9 slack keeps the final tick at the exact duration despite rounding.
    const double step = std::max(1.0, std::ceil(scenario.duration / 30.0));
    for (double s = 0; s <= scenario.duration + 1e-9; s += step) {
        const int x = layout.xOf(s);
        cairo_move_to(cr, x + 0.5, axis);
        cairo_line_to(cr, x + 0.5, axis + 6);
        cairo_stroke(cr);
        const std::string text = fmt::format("{:g}", s);
        cairo_move_to(cr, x - 4, axis + 20);
        cairo_show_text(cr, text.c_str());
    }
    for (const Marker& marker : markers) {
        const unsigned colours[] = {0x3CC864, 0xF04040, 0x60C0FF, 0xC0C0C0};
        const int kind = marker.kind == 'p' ? 0 : marker.kind == 'r' ? 1 : marker.kind == 'c' ? 2 : 3;
        setColour(cr, colours[kind]);
        // Marker times are clamped to the axis, because a world pickup worked back from its
        // respawn can fall before 0.
        const int x = layout.xOf(std::clamp(marker.t, 0.0, scenario.duration));
        cairo_move_to(cr, x, axis - 1);
        cairo_line_to(cr, x - 5, axis - 10);
        cairo_line_to(cr, x + 5, axis - 10);
        cairo_close_path(cr);
        cairo_fill(cr);
    }
    // The legend.
    const std::pair<unsigned, const char*> legend[] = {{padStateColours[1], "drawn over the pad"},
                                                       {padStateColours[2], "running, out of the view cone"},
                                                       {padStateColours[3], "running, beyond 6000 units"},
                                                       {padStateColours[4], "running, no game state"},
                                                       {pluginRowColour, "plugin drew"},
                                                       {0xF04040, "reset or replay"},
                                                       {0x60C0FF, "console command"}};
    double x = 20;
    const int y = axis + 50;
    for (const auto& [colour, text] : legend) {
        setColour(cr, colour);
        cairo_rectangle(cr, x, y - 10, 12, 12);
        cairo_fill(cr);
        setColour(cr, 0xDDDDDD);
        cairo_move_to(cr, x + 16, y);
        cairo_show_text(cr, text);
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text, &extents);
        // Each entry starts after the previous one's text width plus a gap, so the legend runs
        // left to right on one line.
        x += 16 + extents.x_advance + 22;
    }
    cairo_surface_flush(surface.get());
    // For a PNG the image is saved here, and both cairo objects are destroyed by their unique_ptr
    // owners.
    if (!svg) {
        const cairo_status_t status = cairo_surface_write_to_png(surface.get(), file.c_str());
        if (status != CAIRO_STATUS_SUCCESS) {
            return fmt::format("{}: cannot be written: {}", file.string(), cairo_status_to_string(status));
        }
        return std::nullopt;
    }
    // For an SVG the context is destroyed before the surface is finished, and only the status
    // after finishing tells whether the file was written.
    context.reset();
    cairo_surface_finish(surface.get());
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return fmt::format("{}: cannot be written: {}", file.string(),
                           cairo_status_to_string(cairo_surface_status(surface.get())));
    }
    return std::nullopt;
}

}  // namespace simhost
