/*
 * Reads a file of expected draws and compares a run's draws to it frame by frame. read parses each
 * non-blank line as one draw, checks every field and that frames never fall, and groups the draws
 * by frame. compareFrame pairs a played frame's draws with the expected ones by position, then
 * drops that frame. finish counts the draws of frames never played, and report prints the first
 * difference with the totals. Only the first difference is kept in full; the rest are counted.
 */
#include "scenario/expected_draws.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "input/json_document.h"
#include "scenario/draw_log.h"

namespace simhost {

namespace {

using Json = nlohmann::ordered_json;

// Reads the fields of one line, or says which is wrong.
class LineReader {
public:
    LineReader(const std::filesystem::path& file, std::size_t line) : file(file), line(line) {}

    // Every parse failure names the file, line and key, and echoes the value found, with bytes
    // that are not UTF-8 replaced.
    [[noreturn]] void fail(std::string_view key, std::string_view expected, const Json& found) const {
        throw InputError(fmt::format("{}:{}: {}: expected {}, found {}", file.string(), line, key, expected,
                                     echoed(found.dump(-1, ' ', false, Json::error_handler_t::replace))));
    }

    const Json& field(const Json& object, const char* key) const {
        // A missing key is reported against the whole line object.
        if (!object.contains(key)) fail(key, "a draw-log line to have it", object);
        return object[key];
    }

    std::optional<float> number(const Json& value, std::string_view key) const {
        // A null becomes no value, which same and near below accept only when the drawn value is
        // not finite.
        if (value.is_null()) return std::nullopt;  // what the log writes for NaN and infinities
        if (!value.is_number()) fail(key, "a number or null", value);
        // The value is read as a double and then narrowed, so the logged value compares with the
        // drawn float as that float.
        return static_cast<float>(value.get<double>());
    }

private:
    const std::filesystem::path& file;
    std::size_t line;
};

LoggedDraw readLine(const std::string& source, const std::filesystem::path& file, std::size_t line) {
    const Json object = parseJsonDocument(source, file, line);
    const LineReader r(file, line);
    // "$" names the line itself when it is not a JSON object.
    if (!object.is_object()) r.fail("$", "an object", object);
    for (const auto& [key, value] : object.items()) {
        static const char* const known[] = {"frame", "t", "text", "x", "y", "scale", "color", "plugin"};
        // Unknown keys are refused before any field is read, each echoed to at most 40 characters.
        // A misspelt "frme" is therefore reported as an unknown key, not as "frame" missing.
        if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
            r.fail(echoed(key, 40), "no such key (a draw-log line has frame, t, text, x, y, scale, color, plugin)",
                   value);
        }
    }
    LoggedDraw draw;
    draw.line = line;
    draw.source = source;
    const Json& frame = r.field(object, "frame");
    // Only unsigned integers are taken: -1 and 2.5 are refused.
    if (!frame.is_number_unsigned()) r.fail("frame", "a frame number from 0", frame);
    draw.frame = frame.get<std::size_t>();
    const Json& t = r.field(object, "t");
    if (!t.is_number()) r.fail("t", "a time in seconds", t);
    draw.t = t.get<double>();
    const Json& text = r.field(object, "text");
    if (!text.is_string()) r.fail("text", "a string", text);
    draw.text = text.get<std::string>();
    draw.x = r.number(r.field(object, "x"), "x");
    draw.y = r.number(r.field(object, "y"), "y");
    const Json& scale = r.field(object, "scale");
    if (!scale.is_array() || scale.size() != 2) r.fail("scale", "[sx, sy]", scale);
    draw.scaleX = r.number(scale[0], "scale");
    draw.scaleY = r.number(scale[1], "scale");
    const Json& color = r.field(object, "color");
    if (!color.is_array() || color.size() != 4) r.fail("color", "[r, g, b, a]", color);
    for (std::size_t i = 0; i < 4; ++i) draw.color[i] = r.number(color[i], "color");
    // plugin is the only optional key. Without it, a draw matches whichever plugin drew it.
    if (object.contains("plugin")) {
        if (!object["plugin"].is_string()) r.fail("plugin", "a plugin's class name", object["plugin"]);
        draw.plugin = object["plugin"].get<std::string>();
    }
    return draw;
}

// Exactly the float the log was written from; a null stands for any value without a JSON spelling.
bool same(const std::optional<float>& logged, float drawn) { return logged ? *logged == drawn : !std::isfinite(drawn); }

bool near(const std::optional<float>& logged, float drawn, float tolerance) {
    if (!logged) return !std::isfinite(drawn);
    return std::fabs(*logged - drawn) <= tolerance;
}

bool matches(const LoggedDraw& expected, double t, const DrawCall& drawn, float tolerance) {
    // Time, text, plugin, scale and colour must match exactly, and only position may be off by
    // `tolerance`. With a tolerance of 0.5 and a logged x of 100, a drawn 100.4 matches and 100.6
    // differs.
    return expected.t == t && expected.text == drawn.text && (!expected.plugin || *expected.plugin == drawn.plugin) &&
           same(expected.scaleX, drawn.scaleX) && same(expected.scaleY, drawn.scaleY) &&
           same(expected.color[0], drawn.color.R) && same(expected.color[1], drawn.color.G) &&
           same(expected.color[2], drawn.color.B) && same(expected.color[3], drawn.color.A) &&
           near(expected.x, drawn.position.X, tolerance) && near(expected.y, drawn.position.Y, tolerance);
}

}  // namespace

ExpectedDraws ExpectedDraws::read(const std::filesystem::path& file) {
    ExpectedDraws result;
    result.file = file;
    const std::string text = readBoundedFile(file);
    std::size_t previousFrame = 0;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        // When no newline is left, find gives npos and min runs the line to the end of the text.
        // start then passes the size, which ends the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank and whitespace-only lines are skipped but still counted, so the line numbers in
        // errors match the file.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        LoggedDraw draw = readLine(line, file, lineNumber);
        // Equal frames are allowed, since several draws share a frame; only a fall is refused. 5
        // after 5 passes, 3 after 5 fails.
        if (draw.frame < previousFrame) {
            throw InputError(fmt::format("{}:{}: frame: expected frames in rising order, found {} after {}",
                                         file.string(), lineNumber, draw.frame, previousFrame));
        }
        previousFrame = draw.frame;
        result.byFrame[draw.frame].push_back(std::move(draw));
        ++result.expectedTotal;
    }
    return result;
}

void ExpectedDraws::differ(std::size_t frame, double t, std::size_t index, const LoggedDraw* expected,
                           const DrawCall* drawn) {
    ++differences;
    // Only the first difference is described; later ones only add to the count.
    if (first) return;
    std::string line = "(none)";
    if (drawn) {
        line.clear();
        appendDrawLogLine(line, frame, t, *drawn);
        // appendDrawLogLine ends its line with a newline, which is dropped here so the report
        // shows one line.
        line.pop_back();  // its newline
    }
    first = FirstDifference{frame, t, index, expected ? expected->source : "(none)", line};
}

void ExpectedDraws::compareFrame(std::size_t frame, double t, const std::vector<DrawCall>& calls, float tolerance) {
    runTotal += calls.size();
    const auto found = byFrame.find(frame);
    static const std::vector<LoggedDraw> none;
    const std::vector<LoggedDraw>& expected = found == byFrame.end() ? none : found->second;
    // Draws are paired by index over the longer of the two lists, and an index present on one side
    // only is a difference. With 3 expected and 2 drawn there is one difference, at index 2, which
    // is reported as draw 3.
    const std::size_t count = std::max(expected.size(), calls.size());
    for (std::size_t i = 0; i < count; ++i) {
        const LoggedDraw* want = i < expected.size() ? &expected[i] : nullptr;
        const DrawCall* got = i < calls.size() ? &calls[i] : nullptr;
        if (!want || !got || !matches(*want, t, *got, tolerance)) differ(frame, t, i, want, got);
    }
    // Dropping the compared frame leaves in byFrame only the frames no compareFrame reached, which
    // finish then counts.
    if (found != byFrame.end()) byFrame.erase(found);
}

// Called after the last compareFrame and before report, so expected frames beyond the run's end
// count as differences.
void ExpectedDraws::finish() {
    for (const auto& [frame, draws] : byFrame) {
        // Each leftover draw is a difference with nothing drawn, shown as "(none)".
        for (std::size_t i = 0; i < draws.size(); ++i) differ(frame, draws[i].t, i, &draws[i], nullptr);
    }
    byFrame.clear();
}

void ExpectedDraws::report(std::ostream& err) const {
    // Prints nothing when every draw matched.
    if (!first) return;
    fmt::print(err,
               "{}: draws differ from the expected ones, first at frame {} (t = {:.3f} s), draw {} of the frame:\n",
               file.string(), first->frame, first->t, first->index + 1);
    fmt::print(err, "  expected: {}\n  this run: {}\n", terminalLine(first->expected), terminalLine(first->drawn));
    fmt::print(err, "{} {} in all ({} expected, {} drawn)\n", differences,
               differences == 1 ? "draw differs" : "draws differ", expectedTotal, runTotal);
}

}  // namespace simhost
