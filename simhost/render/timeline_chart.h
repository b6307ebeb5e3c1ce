// How the timeline chart looks: rows of coloured runs over a run's game time,
// the marks on its time axis and a legend. What goes into it is recorded by
// run/timeline.h; picture/timeline_drawing.h draws it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
enum class Mark : unsigned char {
    Pickup,
    ResetOrReplay,
    Console,
    GameState,
    Hook,
    Goal,
    Boost,
    StateSet,
    Kickoff,
    Touch
};
struct MarkStyle {
    unsigned colour;
    const char* legend;
};
inline constexpr std::array<MarkStyle, 10> markStyles = {{{0x3CC864, "pickup"},
                                                          {0xF04040, "reset or replay"},
                                                          {0x60C0FF, "console command"},
                                                          {0xC0C0C0, "game state"},
                                                          {0xE0D040, "hook"},
                                                          {0xFFFFFF, "goal"},
                                                          {0xFF8C1A, "boost set"},
                                                          {0xC080FF, "ball or car set"},
                                                          {0x40E0D0, "kickoff"},
                                                          {0xFF60C0, "touch of the ball"}}};

// One pixel column of the plot: what it saw.
struct TimelineColumn {
    std::vector<unsigned char> pads;  // a bit per PadState seen in this column, for the shown pads
    std::vector<std::string> drawers;
    std::uint16_t marks = 0;  // a bit per Mark
};

// Everything the chart shows.
struct TimelineData {
    std::string title;      // the scenario's file name; any bytes (drawn escaped)
    double duration = 1.0;  // seconds the time axis spans
    double fps = defaultFrameRate;
    std::size_t padCount = 0;             // in the world; at most maxPadRows of them have rows
    std::vector<TimelineColumn> columns;  // TimelineLayout::plotWidth of them
};

}  // namespace simhost
