// The camera model on its own: where world points land on a 1920x1080 screen.
#include <cmath>

#include <ostream>

#include <gtest/gtest.h>

#include "canvas/projection.h"
#include "canvas/recording_canvas.h"

namespace {

using simhost::CameraPose;
using simhost::projectPoint;

// At this size the screen's centre is (960, 540), where every projection case with the point
// straight ahead of the camera must land.
constexpr simhost::ScreenSize screen{1920, 1080};

// One camera rotation and world point, with the pixel it must land on; `what` also becomes the
// test's name through PrintTo, so it holds only letters and underscores.
struct ProjectionCase {
    const char* what;
    Rotator rotation;
    Vector point;
    float x;
    float y;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.what; }

class Projection : public testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, LandsWhereTheCameraModelSays) {
    // The camera sits at the origin, so the point's x is its depth; for "above", y = 540 − 960 ·
    // 540 / 1000 = 21.6, and for "right_edge", x = 960 + 960 · 1000 / 1000 = 1920.
    const CameraPose camera{Vector{0, 0, 0}, GetParam().rotation, 90.0F};
    const Vector2F screenPoint = projectPoint(camera, screen, GetParam().point);
    EXPECT_NEAR(screenPoint.X, GetParam().x, 1e-3);
    EXPECT_NEAR(screenPoint.Y, GetParam().y, 1e-3);
}

// With a 90 degree field of view the focal length is 960 pixels.
INSTANTIATE_TEST_SUITE_P(
    Canvas, Projection,
    testing::Values(ProjectionCase{"centre", {0, 0, 0}, {1000, 0, 0}, 960, 540},
                    ProjectionCase{"right_edge", {0, 0, 0}, {1000, 1000, 0}, 1920, 540},
                    ProjectionCase{"left_edge", {0, 0, 0}, {1000, -1000, 0}, 0, 540},
                    ProjectionCase{"above", {0, 0, 0}, {1000, 0, 540}, 960, 21.6F},
                    ProjectionCase{"yawed_quarter_turn", {0, 16384, 0}, {0, 1000, 0}, 960, 540},
                    ProjectionCase{"pitched_down", {-8192, 0, 0}, {1000, 0, -1000}, 960, 540},
                    ProjectionCase{"rolled_right_is_down", {0, 0, 16384}, {1000, 1000, 0}, 960, 1500},
                    ProjectionCase{"rolled_up_is_right", {0, 0, 16384}, {1000, 0, 500}, 1440, 540}),
    testing::PrintToStringParamName());

// With no rotation, x ≤ 0 is behind or on the camera's plane; the origin itself has depth zero,
// and still only finite, off-screen coordinates are accepted.
TEST(Projection, PointsBehindTheCameraAreFiniteAndOffScreen) {
    const CameraPose camera{Vector{0, 0, 0}, Rotator{}, 90.0F};
    for (const Vector behind : {Vector{-1000, 0, 0}, Vector{-1000, 300, 40}, Vector{0, 0, 0}, Vector{0, 500, 0}}) {
        const Vector2F p = projectPoint(camera, screen, behind);
        EXPECT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
        EXPECT_TRUE(p.X < 0 || p.X > 1920 || p.Y < 0 || p.Y > 1080) << p.X << ", " << p.Y;
    }
}

// Each character takes 8 × 14 pixels times its scales: "10" at 2.5 by 3 is 2 · 8 · 2.5 = 40 wide
// and 14 · 3 = 42 tall.
TEST(RecordingCanvas, TextFillsAnEightByFourteenCellPerScaleUnit) {
    simhost::RecordingCanvas canvas(screen);
    const Vector2F extent = canvas.stringSize("10", 2.5F, 3.0F);
    EXPECT_EQ(extent.X, 40.0F);
    EXPECT_EQ(extent.Y, 42.0F);
}

// A cell per character as a reader sees it: a code point, whatever its bytes; a broken sequence
// is one cell per byte, as a decoder that replaces them shows it.
TEST(RecordingCanvas, CountsCharactersNotBytes) {
    // A lead byte whose continuation bytes are cut short, or a stray continuation byte, counts as
    // one cell per byte.
    const struct {
        const char* text;
        std::size_t cells;
    } cases[] = {{"", 0},
                 {"10", 2},
                 {"\xC3\xA9t\xC3\xA9", 3},
                 {"\xE2\x82\xAC"
                  "5",
                  2},
                 {"\xF0\x9F\x9A\x97", 1},
                 {"\xFF", 1},
                 {"\xE2\x82", 2},
                 {"a\x80", 2}};
    simhost::RecordingCanvas canvas(screen);
    for (const auto& c : cases) {
        EXPECT_EQ(simhost::characterCount(c.text), c.cells) << c.text;
        // At scale 1, stringSize's width must equal 8 per counted cell, so both measures agree.
        EXPECT_EQ(canvas.stringSize(c.text, 1, 1).X, 8.0F * static_cast<float>(c.cells)) << c.text;
    }
}

// inFront goes by the sign of the depth alone: a point 10 ahead but 5000 aside counts, while one
// at depth 0 does not.
TEST(RecordingCanvas, KnowsItsSizeAndWhatLiesInFrontOfTheCamera) {
    simhost::RecordingCanvas canvas(simhost::ScreenSize{640, 360});
    canvas.beginFrame(CameraPose{Vector{0, 0, 0}, Rotator{}, 90.0F});
    EXPECT_EQ(canvas.size().X, 640.0F);
    EXPECT_EQ(canvas.size().Y, 360.0F);
    EXPECT_TRUE(canvas.inFront(Vector{10, 5000, 0})) << "far off to the side, but ahead";
    EXPECT_FALSE(canvas.inFront(Vector{0, 100, 0})) << "on the camera's plane";
    EXPECT_FALSE(canvas.inFront(Vector{-1, 0, 0}));
}

// Each draw keeps the colour and position set before it, and beginFrame drops the previous frame's
// calls.
TEST(RecordingCanvas, KeepsEachCallOfTheFrameWithItsStateAndForgetsOldFrames) {
    simhost::RecordingCanvas canvas(screen);
    canvas.beginFrame(CameraPose{});
    canvas.setColor(LinearColor{1, 2, 3, 4});
    canvas.setPosition(Vector2F{10, 20});
    canvas.drawString("7", 1.5F, 1.5F);
    canvas.setPosition(Vector2F{30, 40});
    canvas.drawString("8", 2.0F, 2.0F);
    ASSERT_EQ(canvas.calls().size(), 2U);
    EXPECT_EQ(canvas.calls()[1].text, "8");
    // The second call's position is the one set just before it, not the first call's 10.
    EXPECT_EQ(canvas.calls()[1].position.X, 30.0F);
    EXPECT_EQ(canvas.calls()[1].color.B, 3.0F);
    canvas.beginFrame(CameraPose{});
    EXPECT_TRUE(canvas.calls().empty());
}

}  // namespace
