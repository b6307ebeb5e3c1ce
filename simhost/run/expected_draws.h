// A run's draws held against a draw log written earlier (`run --expect`):
// frame time, kind, text (as the log spells it), colour, scale, line width and
// plugin exactly, every position and size within a tolerance in pixels. Draws are matched frame by frame and,
// where the log names plugins, plugin by plugin, each in call order: one extra
// draw is one difference, not a shifted rest of the run or of the frame.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "canvas/recording_canvas.h"

namespace simhost {

// One line of a draw log, as read back. Null numbers (a plugin's NaN or infinity) are empty.
struct LoggedDraw {
    std::size_t line = 0;  // in the file, from 1
    std::string source;    // the line as written
    std::size_t frame = 0;
    double t = 0.0;
    DrawKind kind = DrawKind::Text;
    std::string text;              // as JSON spells it, quotes included: the run's text is compared in the same form
    std::string plainText;         // the text itself
    std::optional<double> x, y;    // a text's or box's corner, a line's start
    std::optional<double> x2, y2;  // a line's end, or a box's width and height
    std::optional<float> width;    // a line's
    std::optional<float> scaleX, scaleY;
    std::optional<float> color[4];
    std::optional<std::string> plugin;  // logs written before plugins were named have none
};

// A logged draw as the canvas would have recorded it (a null number as 0), for drawing it again.
DrawCall drawCallOf(const LoggedDraw& draw);

// The first frame in which the draws differ, as a report pictures it: both sets of draws, and which
// of each differ.
struct DifferingFrame {
    std::size_t frame = 0;
    std::vector<DrawCall> expected;  // the frame's logged draws
    std::vector<bool> expectedDiffers;
    std::vector<DrawCall> drawn;
    std::vector<bool> drawnDiffers;
};

class ExpectedDraws {
public:
    // Reads a draw log; throws InputError naming the file, the line and what was expected.
    static ExpectedDraws read(const std::filesystem::path& file);

    // Holds frame k's draws against the expected ones of that frame; frames in rising order.
    void compareFrame(std::size_t frame, double t, const std::vector<DrawCall>& calls, double tolerance);
    // The first expected draw of a frame not among `frames` (rising), if there is one.
    const LoggedDraw* firstDrawOutside(const std::vector<std::size_t>& frames) const;
    // Counts the expected draws of frames the run never reached.
    void finish();

    std::size_t differing() const { return differences; }
    std::size_t expectedCount() const { return expectedTotal; }
    std::size_t comparedCount() const { return runTotal; }
    // The first difference, side by side, and the count; nothing when the draws are equal.
    void report(std::ostream& err) const;
    // Set by the first compareFrame that found a difference (none for draws of frames never reached).
    const std::optional<DifferingFrame>& firstDifferingFrame() const { return firstFrame; }

private:
    struct FirstDifference {
        std::size_t frame = 0;
        double t = 0.0;
        std::size_t index = 0;            // the draw's place in its frame
        std::string expected;             // "(none)" when the run drew more than expected
        std::string drawn;                // "(none)" when the run drew less
        std::vector<std::string> fields;  // each field that differs, with both values
    };

    void differ(std::size_t frame, double t, std::size_t index, const LoggedDraw* expected, const DrawCall* drawn,
                double tolerance);
    // Draws of one frame, in call order, held pairwise; `index` of each is its place in the frame.
    // With `marking`, each that differs is marked in expectedMarks and drawnMarks.
    void compareInOrder(std::size_t frame, double t, const std::vector<const LoggedDraw*>& expected,
                        const std::vector<std::size_t>& expectedIndex, const std::vector<const DrawCall*>& drawn,
                        const std::vector<std::size_t>& drawnIndex, double tolerance, bool marking);

    std::filesystem::path file;
    std::map<std::size_t, std::vector<LoggedDraw>> byFrame;
    std::size_t expectedTotal = 0;
    std::size_t runTotal = 0;
    std::size_t differences = 0;
    std::size_t differingFrames = 0;
    std::optional<std::size_t> lastDifferingFrame;
    std::optional<FirstDifference> first;
    std::optional<DifferingFrame> firstFrame;
    std::vector<bool> expectedMarks;  // of the frame being compared, by its place in the frame
    std::vector<bool> drawnMarks;
};

}  // namespace simhost
