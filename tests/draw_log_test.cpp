// Shape rows of the draw log: how a line, a box and a fill are written, and
// how --expect holds a run's shapes against them (kind, width, colour and
// plugin exactly; positions and sizes within the tolerance). Text rows keep
// their form, so expected files written before shapes still match.
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "input/input_error.h"
#include "run/expected_draws.h"
#include "session/draw_log.h"
#include "support/padwatch_host.h"

namespace {

using simhost::DrawCall;
using simhost::DrawKind;

// The order line, box, fill, text matters, because the cases below edit draws by index. Each of
// the four draws has plugin "Hud", so all of them are matched against one another within the
// frame.
std::vector<DrawCall> shapes() {
    DrawCall line;
    line.kind = DrawKind::Line;
    line.position = {10, 20};
    line.end = {30.5F, 40};
    line.width = 3;
    line.color = {255, 128, 0, 255};
    line.plugin = "Hud";
    // The box is copied from the line, so it keeps the line's position, end, colour and plugin.
    // Its row still logs only x, y and size, which is why the end never shows up in it.
    DrawCall box = line;
    box.kind = DrawKind::Box;
    box.size = {40, 8};
    box.width = 1;
    DrawCall fill = box;
    fill.kind = DrawKind::Fill;
    // The text draw leaves kind as DrawCall sets it by default, and its row is written with no
    // kind key.
    DrawCall text;
    text.text = "10";
    text.position = {5, 6};
    text.scaleX = text.scaleY = 2;
    text.color = {1, 2, 3, 4};
    text.plugin = "Hud";
    return {line, box, fill, text};
}

// Each call adds one newline-ended row. Frame 0 and t 0.5 are fixed here so that they match the
// compareFrame(0, 0.5, ...) calls that hold a run against this log.
std::string logOf(const std::vector<DrawCall>& calls) {
    std::string lines;
    for (const DrawCall& call : calls) simhost::appendDrawLogLine(lines, 0, 0.5, call);
    return lines;
}

// The four shapes' rows are written one after another with frame 0 and t 0.5, then split back at
// each newline. The line row alone carries from, to and width. The box and fill rows carry x, y
// and size, with no width, although the box was given width 1 and kept the line's end. The text
// row keeps its older form with no kind key.
TEST(DrawLog, EachKindHasItsOwnRowAndTextRowsHaveNoKind) {
    std::istringstream rows(logOf(shapes()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(rows, line);) lines.push_back(line);
    EXPECT_EQ(
        lines,
        (std::vector<std::string>{
            R"({"frame":0,"t":0.5,"kind":"line","from":[10,20],"to":[30.5,40],"width":3,"color":[255,128,0,255],"plugin":"Hud"})",
            R"({"frame":0,"t":0.5,"kind":"box","x":10,"y":20,"size":[40,8],"color":[255,128,0,255],"plugin":"Hud"})",
            R"({"frame":0,"t":0.5,"kind":"fill","x":10,"y":20,"size":[40,8],"color":[255,128,0,255],"plugin":"Hud"})",
            R"({"frame":0,"t":0.5,"text":"10","x":5,"y":6,"scale":[2,2],"color":[1,2,3,4],"plugin":"Hud"})"}));
}

class ShapeExpectations : public testing::Test {
protected:
    // Every test gets a folder of its own, and TearDown removes it whether the test passed or not.
    std::filesystem::path work = testsupport::freshTestFolder("simhost_shapes_");
    void TearDown() override { std::filesystem::remove_all(work); }

    // How many draws differ when the run drew `drawn` and the file says what shapes() logs.
    std::size_t differing(const std::vector<DrawCall>& drawn) const {
        // The unnamed ofstream is flushed and closed at the end of this statement, so read sees
        // the whole file.
        std::ofstream(work / "expected.jsonl") << logOf(shapes());
        simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(work / "expected.jsonl");
        // With a tolerance of 0.05 px, the line's end x of 30.5 matches anything from 30.45 to
        // 30.55. Width, kind, colour and plugin get no such allowance.
        expected.compareFrame(0, 0.5, drawn, 0.05);
        // finish is called after the last frame and before the count is read, the same order every
        // test here uses.
        expected.finish();
        return expected.differing();
    }
};

TEST_F(ShapeExpectations, HoldKindWidthColourAndPluginExactlyAndPlacesWithinTheTolerance) {
    struct Case {
        const char* name;
        void (*edit)(std::vector<DrawCall>&);
        std::size_t differing;
    };
    // A width of 3.001 differs because width is held exactly. Erasing the first draw gives 4
    // rather than 1 because draws are paired by their place in the frame: line against box, box
    // against fill, fill against text, and the text against nothing.
    const Case cases[] = {
        {"unchanged", [](std::vector<DrawCall>&) {}, 0},
        {"line end within the tolerance", [](std::vector<DrawCall>& c) { c[0].end.X += 0.05F; }, 0},
        {"line end beyond it", [](std::vector<DrawCall>& c) { c[0].end.X += 0.07F; }, 1},
        {"line width", [](std::vector<DrawCall>& c) { c[0].width = 3.001F; }, 1},
        {"box drawn as a fill", [](std::vector<DrawCall>& c) { c[1].kind = DrawKind::Fill; }, 1},
        {"box size beyond the tolerance", [](std::vector<DrawCall>& c) { c[1].size.Y += 0.1F; }, 1},
        {"fill corner within it", [](std::vector<DrawCall>& c) { c[2].position.Y -= 0.04F; }, 0},
        {"fill colour", [](std::vector<DrawCall>& c) { c[2].color.A = 254; }, 1},
        {"a shape missing", [](std::vector<DrawCall>& c) { c.erase(c.begin()); }, 4},
    };
    for (const Case& c : cases) {
        std::vector<DrawCall> drawn = shapes();
        c.edit(drawn);
        // The case name is streamed with the failure so it shows which edit broke.
        EXPECT_EQ(differing(drawn), c.differing) << c.name;
    }
}

TEST_F(ShapeExpectations, TheReportListsEveryFieldTheFirstDifferenceBreaks) {
    std::vector<DrawCall> drawn = shapes();
    // 30.5 becomes 31.5, a full 1 px past the 0.05 tolerance. That is why the to[0] line names the
    // tolerance, while the exact fields, colour and width, do not.
    drawn[0].end.X += 1.0F;
    drawn[0].width = 2;
    drawn[0].color.G = 127;
    drawn[3].text = "9";  // the text row differs too: a second draw, counted but not listed
    std::ofstream(work / "expected.jsonl") << logOf(shapes());
    simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(work / "expected.jsonl");
    expected.compareFrame(0, 0.5, drawn, 0.05);
    expected.finish();
    std::ostringstream report;
    expected.report(report);
    // find is used rather than an equality check because the report carries more before this
    // block. The fields appear as color, to, width, which is not the order they take in the row.
    EXPECT_NE(report.str().find("  differs in color[1]: 128 expected, 127 drawn\n"
                                "  differs in to[0]: 30.5 expected, 31.5 drawn (beyond the tolerance of 0.05 px)\n"
                                "  differs in width: 3 expected, 2 drawn\n"
                                "2 draws differ in all (4 expected, 4 drawn), in 1 frame\n"),
              std::string::npos)
        << report.str();
}

// What a report draws twice: the first frame that differs, both sets of draws (the logged ones as
// the canvas would have recorded them), and which draws of each differ; frames after it leave it be.
TEST_F(ShapeExpectations, TheFirstDifferingFrameKeepsBothDrawsAndMarksThoseThatDiffer) {
    std::ofstream(work / "expected.jsonl") << logOf(shapes());
    simhost::ExpectedDraws expected = simhost::ExpectedDraws::read(work / "expected.jsonl");
    std::vector<DrawCall> drawn = shapes();
    // The box's width goes from 40 to 45, far beyond the tolerance.
    drawn[1].size.X += 5;       // the box
    drawn.push_back(drawn[3]);  // and a text too many
    expected.compareFrame(0, 0.5, drawn, 0.05);
    // The file has no draws for frame 1, so this single line is a difference, but a later one.
    // firstDifferingFrame must stay at frame 0.
    expected.compareFrame(1, 1.0, {shapes()[0]}, 0.05);  // another difference, in a later frame
    expected.finish();
    // ASSERT stops the test before the next line dereferences an empty result.
    ASSERT_TRUE(expected.firstDifferingFrame());
    const simhost::DifferingFrame& frame = *expected.firstDifferingFrame();
    EXPECT_EQ(frame.frame, 0U);
    EXPECT_EQ(frame.expectedDiffers, (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(frame.drawnDiffers, (std::vector<bool>{false, true, false, false, true}));
    ASSERT_EQ(frame.expected.size(), 4U);
    // The expected draws are rebuilt from the file's rows into DrawCalls, so kind, size, text,
    // scale and the line's end all come back as logged.
    EXPECT_EQ(frame.expected[1].kind, DrawKind::Box);
    EXPECT_EQ(frame.expected[1].size.X, 40.0F);
    EXPECT_EQ(frame.expected[3].text, "10");
    EXPECT_EQ(frame.expected[3].scaleX, 2.0F);
    EXPECT_EQ(frame.expected[0].end.X, 30.5F);
    EXPECT_EQ(frame.drawn.size(), 5U);
}

TEST_F(ShapeExpectations, ARowOfAnUnknownKindOrWithTheWrongKeysIsRefusedNamingItsLine) {
    const struct {
        const char* row;
        const char* message;
    } cases[] = {
        {R"({"frame":0,"t":0,"kind":"circle","x":1,"y":1,"size":[1,1],"color":[1,1,1,1]})",
         R"(:1: kind: expected "line", "box" or "fill" (a text row has no kind), found "circle")"},
        {R"({"frame":0,"t":0,"kind":"line","from":[1,1],"to":[2,2],"width":1,"size":[1,1],"color":[1,1,1,1]})",
         ":1: size: expected no such key (a line row has frame, t, kind, from, to, width, color, plugin), found [1,1]"},
        {R"({"frame":0,"t":0,"kind":"box","x":1,"y":1,"size":[1],"color":[1,1,1,1]})",
         ":1: size: expected [width, height], found [1]"},
    };
    for (const auto& c : cases) {
        // Opening the file again truncates it, so each case's file holds only its own row.
        std::ofstream(work / "bad.jsonl") << c.row << "\n";
        try {
            simhost::ExpectedDraws::read(work / "bad.jsonl");
            // A read that returns instead of throwing is itself the failure.
            ADD_FAILURE() << c.row << " accepted";
        } catch (const simhost::InputError& error) {
            // The message is the file's path followed at once by ":1:", the key and what was
            // expected and found.
            EXPECT_EQ(std::string(error.what()), (work / "bad.jsonl").string() + c.message);
        }
    }
}

}  // namespace
