// `run --timeline FILE.png|.svg`: one chart of a run over its game time. A
// row per arena pad shows when a countdown ran there (from a pickup of it,
// for the pad's respawn time, until a reset or a replay) and, while it ran,
// whether something was drawn over the pad or why not: out of the view cone,
// beyond 6000 units from the camera, no game state. A row per plugin shows
// when it drew at all. Events are marked on the time axis. A row never drawn
// stands out as a bar of one colour.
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
    static int rowMiddle(std::size_t row) { return top + static_cast<int>(row) * (rowHeight + rowGap) + rowHeight / 2; }
};

// What a pad's row shows at a moment; the colours are those of the chart.
enum class PadState : unsigned char { Idle, Drawn, OutOfView, TooFar, NoGameState };
inline constexpr std::array<unsigned, 5> padStateColours = {0x2A2F3A, 0x3CC864, 0xF0A030, 0xA070E0, 0x808080};
inline constexpr unsigned pluginRowColour = 0x50A0F0;

class Timeline {
public:
    explicit Timeline(const Scenario& scenario);

    // Frame k as it was drawn, after its events and pickups.
    void record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world);
    // The chart, as PNG or SVG by the file's extension. The reason when it cannot be written.
    std::optional<std::string> write(const std::filesystem::path& file, const std::vector<std::string>& plugins) const;

    static bool supported(const std::filesystem::path& file);  // ".png" or ".svg"

private:
    struct Marker {
        double t;
        char kind;  // 'p' pickup, 'r' reset or replay, 'c' console command, 'g' game state
    };
    struct Column {
        std::vector<unsigned char> pads;  // a bit per PadState seen in this column
        std::vector<std::string> drawers;
    };

    std::size_t columnOf(double t) const;

    const Scenario& scenario;
    TimelineLayout layout;
    std::vector<Column> columns;
    std::vector<std::optional<double>> runningSince;  // per pad
    std::vector<double> seenAvailableAt;              // per pad, to see the world's own pickups
    std::size_t nextEvent = 0;
    std::vector<std::size_t> eventsByTime;
    std::vector<Marker> markers;
    std::size_t padCount = 0;
};

}  // namespace simhost
