// `run --timeline FILE.png|.svg`: one chart of a run over its game time, made
// of what the host itself knows. A row per arena pad shows when the pad was
// away (taken, not yet respawned) and when something was drawn centred on it;
// a row per plugin shows when it drew at all; the scenario's events and the
// world's pickups are marked on the time axis. No plugin's rules are in it:
// why a plugin did not draw is the plugin's to say.
//
// What it keeps is bounded by the chart's pixels, not by the run: a column of
// states per pixel of the plot, at most `maxPadRows` pad rows (the rest are
// counted in a "+N more pads" row), and per column a mark per kind of event.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "canvas/recording_canvas.h"
#include "game/world.h"
#include "scenario/scenario.h"

namespace simhost {

// Where things are on the chart, for readers of the picture (tests) as much as for the drawing.
struct TimelineLayout {
    static constexpr int width = 1600;
    static constexpr int left = 230;  // the plot starts here; row labels to its left
    static constexpr int plotWidth = width - left - 30;
    static constexpr int top = 70;
    static constexpr int rowHeight = 28;
    static constexpr int rowGap = 6;

    double duration = 1.0;
    int xOf(double t) const { return left + static_cast<int>(t / duration * (plotWidth - 1) + 0.5); }
    static int rowTop(std::size_t row) { return top + static_cast<int>(row) * (rowHeight + rowGap); }
    static int rowMiddle(std::size_t row) { return rowTop(row) + rowHeight / 2; }
};

// What a pad's row shows at a moment, in the order a column that saw several shows them; the
// colours are those of the chart.
enum class PadState : unsigned char { Available, Drawn, Away, NoGameState };
inline constexpr std::array<unsigned, 4> padStateColours = {0x2A2F3A, 0x3CC864, 0xF0A030, 0x808080};
inline constexpr unsigned pluginRowColour = 0x50A0F0;
inline constexpr std::size_t maxPadRows = 24;

// The marks on the time axis, with their colours and legend words.
enum class Mark : unsigned char { Pickup, ResetOrReplay, Console, GameState, Hook };
struct MarkStyle {
    unsigned colour;
    const char* legend;
};
inline constexpr std::array<MarkStyle, 5> markStyles = {{{0x3CC864, "pickup"},
                                                         {0xF04040, "reset or replay"},
                                                         {0x60C0FF, "console command"},
                                                         {0xC0C0C0, "game state"},
                                                         {0xE0D040, "hook"}}};

class Timeline {
public:
    explicit Timeline(const Scenario& scenario);

    // Frame k as it was drawn, after its events and pickups.
    void record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world);
    // The chart, as PNG or SVG by the file's extension. The reason when it cannot be drawn or written.
    std::optional<std::string> write(const std::filesystem::path& file, const std::vector<std::string>& plugins) const;

    static bool supported(const std::filesystem::path& file);  // ".png" or ".svg"

private:
    struct Column {
        std::vector<unsigned char> pads;  // a bit per PadState seen in this column, for the shown pads
        std::vector<std::string> drawers;
        unsigned char marks = 0;  // a bit per Mark
    };

    std::size_t columnOf(double t) const;
    void mark(double t, Mark kind);

    const Scenario& scenario;
    TimelineLayout layout;
    std::vector<Column> columns;
    std::vector<double> seenAvailableAt;  // per shown pad, to see the world's own pickups
    std::size_t nextEvent = 0;
    std::vector<std::size_t> eventsByTime;
    std::size_t padCount = 0;  // in the world
};

}  // namespace simhost
