// The timeline chart of a small run read back from its pixels: a pickup, the
// camera turning away, a reset, each where the time axis puts it; and charts
// of runs that would once have grown without bound or drawn nothing.
#include <fstream>

#include <cairo.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "run/timeline.h"
#include "support/padwatch_host.h"
#include "support/simhost_process.h"
#include "support/simhost_test.h"

namespace {

// A chart read back from its PNG, a pixel at a time.
class Chart {
public:
    explicit Chart(const std::filesystem::path& file) : surface(cairo_image_surface_create_from_png(file.c_str())) {}
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;
    ~Chart() { cairo_surface_destroy(surface); }

    bool read() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    unsigned colourAt(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return *(reinterpret_cast<const std::uint32_t*>(row) + x) & 0xFFFFFFU;
    }

private:
    cairo_surface_t* surface;
};

TEST(Timeline, ShowsWhenAPadWasAwayAndWhenSomethingWasDrawnOverIt) {
    const auto work = testsupport::freshTestFolder("simhost_timeline_");
    // The car takes pad 2 at about 0.83 s; the camera looks at it until 3 s and away after; a reset at 6 s.
    std::ofstream(work / "scenario.json") << R"({"duration": 8, "fps": 30, "cvars": {"enable": "1"},
        "cars": [{"name": "a", "path": [{"t": 0, "location": [3584, -1200, 17]}, {"t": 1, "location": [3584, 0, 17]}]}],
        "camera": [{"t": 0, "location": [2384, 0, 300], "look_at": [3584, 0, 73]},
                   {"t": 3, "location": [2384, 0, 300], "look_at": [3584, 0, 73]},
                   {"t": 3.01, "location": [2384, 0, 300], "rotation": [0, -16384, 0]}],
        "events": [{"t": 6, "type": "reset"}]})";
    const auto outcome = testsupport::runSimhost(work, "run scenario.json --timeline timeline.png");
    ASSERT_EQ(outcome.status, 0) << outcome.err;

    const Chart chart(work / "timeline.png");
    ASSERT_TRUE(chart.read());
    simhost::TimelineLayout layout;
    layout.duration = 8;
    const auto colourAt = [&](double t, std::size_t row) {
        return chart.colourAt(layout.xOf(t), simhost::TimelineLayout::rowMiddle(row));
    };
    const auto state = [](simhost::PadState s) { return simhost::padStateColours[static_cast<std::size_t>(s)]; };
    const std::size_t pad2 = 2;
    const std::size_t padwatchRow = 6;  // after the six pads
    const struct {
        double t;
        std::size_t row;
        unsigned colour;
    } expected[] = {
        // Taken at 0.83 s, the pad is away until 10.83 s, whether anything is drawn over it or not.
        {0.5, pad2, state(simhost::PadState::Available)},
        {2.0, pad2, state(simhost::PadState::Drawn)},
        {4.5, pad2, state(simhost::PadState::Away)},
        {7.0, pad2, state(simhost::PadState::Away)},
        {2.0, 0, state(simhost::PadState::Available)},
        {2.0, padwatchRow, simhost::pluginRowColour},
        {4.5, padwatchRow, state(simhost::PadState::Available)},
    };
    for (const auto& at : expected) {
        EXPECT_EQ(colourAt(at.t, at.row), at.colour) << "row " << at.row << " at " << at.t << " s";
    }
    std::filesystem::remove_all(work);
}

// Fewer frames than pixel columns (60 fps over 15 s on a plot of about 1300): a column between two
// frames shows what held at its time, never the background between the bars.
TEST(Timeline, AColumnWithoutAFrameShowsTheStateThatHolds) {
    const auto work = testsupport::freshTestFolder("simhost_timeline_sparse_");
    // A car parked on pad 0 from the start: the pad is away from 0 to 10 s.
    std::ofstream(work / "scenario.json") << R"({"duration": 15, "fps": 60,
        "cars": [{"name": "a", "path": [{"t": 0, "location": [3072, 4096, 17]}]}]})";
    const auto outcome = testsupport::runSimhost(work, "run scenario.json --timeline timeline.png");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Chart chart(work / "timeline.png");
    ASSERT_TRUE(chart.read());
    simhost::TimelineLayout layout;
    layout.duration = 15;
    const unsigned away = simhost::padStateColours[static_cast<std::size_t>(simhost::PadState::Away)];
    int other = 0;
    for (int x = layout.xOf(0.1); x <= layout.xOf(9.9); ++x) {
        if (chart.colourAt(x, simhost::TimelineLayout::rowMiddle(0)) != away) ++other;
    }
    EXPECT_EQ(other, 0) << "columns of pad 0's row in another colour than its state while it is away";
    std::filesystem::remove_all(work);
}

// A plugin that is not Padwatch, and every kind of event, a second apart: each is marked on the time
// axis in its own colour (the legend has an entry for each), and the plugin gets its row.
TEST(Timeline, MarksEveryKindOfEventForAnyPlugin) {
    const auto work = testsupport::freshTestFolder("simhost_timeline_");
    // The ball event at 8 puts the ball past the orange goal line: its goal is marked a frame later
    // and its kickoff at 9. The car stands under the ball at the start.
    std::ofstream(work / "scenario.json") << R"({"duration": 10, "fps": 10, "match": {"kickoff_delay": 0.9},
        "cars": [{"name": "a", "path": [{"t": 0, "location": [0, 0, 17]}]}],
        "events": [{"t": 1, "type": "pickup", "car": "a"}, {"t": 2, "type": "reset"},
                   {"t": 3, "type": "console", "command": "help"}, {"t": 4, "type": "game_state", "present": true},
                   {"t": 5, "type": "hook", "name": "Function Any.Thing"}, {"t": 6, "type": "goal", "team": 1},
                   {"t": 7, "type": "boost", "car": "a", "amount": 50},
                   {"t": 8, "type": "ball", "location": [0, 5300, 92.75]}]})";
    const auto outcome =
        testsupport::runSimhost(work, "run scenario.json --timeline timeline.png --plugin " +
                                          testsupport::quoted(testsupport::fixtureModule("match_probe")));
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Chart chart(work / "timeline.png");
    ASSERT_TRUE(chart.read());
    simhost::TimelineLayout layout;
    layout.duration = 10;
    const int axis = simhost::TimelineLayout::rowTop(7) + 8;  // below the six pads and the plugin's row
    const auto colourAt = [&](int x, int y) { return chart.colourAt(x, y); };
    for (std::size_t kind = 0; kind <= static_cast<std::size_t>(simhost::Mark::Kickoff); ++kind) {
        EXPECT_EQ(colourAt(layout.xOf(static_cast<double>(kind + 1)), axis - 5), simhost::markStyles[kind].colour)
            << simhost::markStyles[kind].legend;
    }
    EXPECT_EQ(colourAt(layout.xOf(0.1), axis - 5), simhost::markStyles[static_cast<int>(simhost::Mark::Touch)].colour)
        << "the car parked under the ball touches it at the first tick";
    EXPECT_EQ(colourAt(layout.xOf(8.1), axis - 5), simhost::markStyles[static_cast<int>(simhost::Mark::Goal)].colour)
        << "the ball's own goal";
    EXPECT_EQ(colourAt(layout.xOf(4.5), simhost::TimelineLayout::rowMiddle(6)), simhost::pluginRowColour)
        << "the probe draws every frame";
    std::filesystem::remove_all(work);
}

// simhost run with a timeline, in a folder of the test's own.
using TimelineRun = testsupport::SimhostTest;

TEST_F(TimelineRun, ATimelineStaysBoundedByItsPixels) {
    // 500 pads taken again every frame by a parked car: a run of 100,000 pickups.
    std::string pads;
    for (int i = 0; i < 500; ++i)
        pads += (i ? "," : "") + fmt::format(R"({{"location": [0, 0, {}], "respawn": 0}})", i);
    const auto many =
        file("many.json", R"({"duration": 2, "fps": 100, "pads": [)" + pads +
                              R"(], "cars": [{"name": "parked", "path": [{"t": 0, "location": [0, 0, 100]}]}]})");
    const testsupport::SimhostOutcome outcome = run("run " + testsupport::quoted(many) + " --timeline t.svg");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::string svg = testsupport::readText(work / "t.svg");
    EXPECT_LT(svg.size(), 2'000'000U);
    // 24 rows of pads, a row that counts the other 476, Padwatch's row: 26 rows of 34 px below 70, 90 below them.
    EXPECT_NE(svg.find(R"(height="1044pt")"), std::string::npos) << svg.substr(0, 300);

    // A chart that cannot be written is found before the run: the logs stay as they were.
    std::filesystem::create_directory(work / "folder.svg");
    file("draws.jsonl", "kept\n");
    const testsupport::SimhostOutcome folder =
        run("run " + scenario("event_order.json") + " --timeline folder.svg --draw-log draws.jsonl");
    EXPECT_EQ(folder.status, 4) << folder.err;
    EXPECT_NE(folder.err.find("folder.svg: cannot be written: Is a directory"), std::string::npos) << folder.err;
    EXPECT_EQ(testsupport::readText(work / "draws.jsonl"), "kept\n");
}

TEST_F(TimelineRun, TextThatIsNotUtf8IsShownEscapedInATimeline) {
    std::filesystem::copy_file(std::filesystem::path(SCENARIO_DIR) / "event_order.json", work / "sc\xffn.json");
    const testsupport::SimhostOutcome outcome = run("run " + testsupport::quoted(work / "sc\xffn.json") + " --plugin " +
                                                    fixture("odd_class") + " --timeline t.svg");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The same chart from plain names: cairo stops drawing at the first byte that is not UTF-8, so a
    // chart cut there would be far smaller.
    std::filesystem::copy_file(std::filesystem::path(SCENARIO_DIR) / "event_order.json", work / "plain.json");
    ASSERT_EQ(run("run plain.json --plugin " + fixture("stamp") + " --timeline plain.svg").status, 0);
    const auto odd = static_cast<double>(std::filesystem::file_size(work / "t.svg"));
    const auto plain = static_cast<double>(std::filesystem::file_size(work / "plain.svg"));
    EXPECT_GT(odd, 0.9 * plain) << "the whole chart, not one cut at the first bad byte";
}

}  // namespace
