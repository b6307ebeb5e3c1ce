/*
 * Reads a JSON Lines draw log as the draws a run is expected to make and compares each frame's
 * actual draw calls against it. read() parses every non-blank line into a LoggedDraw, requires
 * frame numbers never to fall, and files the draws by frame. compareFrame() is called once per
 * frame in run order: it groups both sides by plugin, matches them position by position, counts
 * differences, and keeps details of the first difference and of the first differing frame. Each
 * compared frame is removed from byFrame, so finish() counts every expected draw still left as
 * missing, and report() prints the summary.
 */
#include "run/expected_draws.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <fmt/ostream.h>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/input_error.h"
#include "input/json_document.h"
#include "session/draw_log.h"

namespace simhost {

namespace {

using Json = nlohmann::ordered_json;

// Reads the fields of one line, or says which is wrong.
class LineReader {
public:
    // Holds the path by reference, so a reader must not outlive the path it was given.
    LineReader(const std::filesystem::path& file, std::size_t line) : file(file), line(line) {}

    // Always throws. The found value is dumped with invalid UTF-8 replaced, so the dump itself
    // cannot throw on bad bytes.
    [[noreturn]] void fail(std::string_view key, std::string_view expected, const Json& found) const {
        throw InputError(fmt::format("{}:{}: {}: expected {}, found {}", file.string(), line, key, expected,
                                     echoed(found.dump(-1, ' ', false, Json::error_handler_t::replace))));
    }

    const Json& field(const Json& object, const char* key) const {
        // A missing key is reported with the whole line as the value found.
        if (!object.contains(key)) fail(key, "a draw-log line to have it", object);
        return object[key];
    }

    std::optional<double> number(const Json& value, std::string_view key) const {
        if (value.is_null()) return std::nullopt;  // what the log writes for NaN and infinities
        if (!value.is_number()) fail(key, "a number or null", value);
        return value.get<double>();
    }
    std::optional<float> narrowed(const Json& value, std::string_view key) const {
        const auto read = number(value, key);
        return read ? std::optional<float>(static_cast<float>(*read)) : std::nullopt;
    }

private:
    const std::filesystem::path& file;
    std::size_t line;
};

// Text as the draw log writes it: bytes that are not UTF-8 become U+FFFD there, so a run's text is
// compared in that form, never its raw bytes.
std::string inLogSpelling(const std::string& text) {
    // Dumping a one-string JSON value gives its quoted, escaped spelling. Logged text is stored in
    // this form, and drawn text is put into it before any comparison.
    return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A plugin's class name as the log reads back: bytes that are not UTF-8 came back as U+FFFD. Names
// of plain ASCII, nearly all, are as they are.
std::string asLogged(const std::string& name) {
    // ASCII is unchanged by the round trip below, so it is skipped.
    if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return name;
    // The dump replaces invalid bytes with U+FFFD and the parse turns the quoted text back into a
    // plain string.
    return Json::parse(inLogSpelling(name)).get<std::string>();
}

// How the refusal of a key names the keys a row of its kind has.
std::string keysListed(const DrawLogRow& row) {
    // Reads like "a NAME row has k1, k2, k3", with the row's keys in their listed order.
    std::string listed = fmt::format("a {} row has", row.name);
    const char* separator = " ";
    for (const char* key : row.keys) {
        listed += separator;
        listed += key;
        separator = ", ";
    }
    return listed;
}

std::pair<std::optional<double>, std::optional<double>> pair(const LineReader& r, const Json& object, const char* key,
                                                             std::string_view expected) {
    const Json& value = r.field(object, key);
    // Each of the two elements may be a number or null.
    if (!value.is_array() || value.size() != 2) r.fail(key, expected, value);
    return {r.number(value[0], key), r.number(value[1], key)};
}

LoggedDraw readLine(const std::string& source, const std::filesystem::path& file, std::size_t line) {
    const Json object = parseJsonDocument(source, file, line);
    const LineReader r(file, line);
    if (!object.is_object()) r.fail("$", "an object", object);
    LoggedDraw draw;
    // A line without "kind" keeps the LoggedDraw's default kind.
    if (object.contains("kind")) {
        const Json& kind = object["kind"];
        const DrawLogRow* row = kind.is_string() ? drawLogRowOfKind(kind.get<std::string>()) : nullptr;
        // fail() throws, so `row` is non-null past this line.
        if (row == nullptr) r.fail("kind", "\"line\", \"box\" or \"fill\" (a text row has no kind)", kind);
        draw.kind = row->kind;
    }
    const DrawLogRow& shape = drawLogRow(draw.kind);
    // Every key must belong to the row's kind, checked before any value is read, so a misspelt key
    // is reported as unknown rather than as a missing one.
    for (const auto& [key, value] : object.items()) {
        if (std::find(shape.keys.begin(), shape.keys.end(), key) == shape.keys.end()) {
            r.fail(echoed(key, 40), fmt::format("no such key ({})", keysListed(shape)), value);
        }
    }
    draw.line = line;
    draw.source = source;
    const Json& frame = r.field(object, "frame");
    // Only a non-negative integer passes: -1 and 1.5 are refused.
    if (!frame.is_number_unsigned()) r.fail("frame", "a frame number from 0", frame);
    draw.frame = frame.get<std::size_t>();
    const Json& t = r.field(object, "t");
    if (!t.is_number()) r.fail("t", "a time in seconds", t);
    draw.t = t.get<double>();
    switch (draw.kind) {
        case DrawKind::Text: {
            const Json& text = r.field(object, "text");
            if (!text.is_string()) r.fail("text", "a string", text);
            draw.plainText = text.get<std::string>();
            // The raw text is kept for redrawing the expected frame; the log spelling is kept for
            // comparison.
            draw.text = inLogSpelling(draw.plainText);
            draw.x = r.number(r.field(object, "x"), "x");
            draw.y = r.number(r.field(object, "y"), "y");
            const auto [sx, sy] = pair(r, object, "scale", "[sx, sy]");
            draw.scaleX = sx ? std::optional<float>(static_cast<float>(*sx)) : std::nullopt;
            draw.scaleY = sy ? std::optional<float>(static_cast<float>(*sy)) : std::nullopt;
            break;
        }
        case DrawKind::Line:
            std::tie(draw.x, draw.y) = pair(r, object, "from", "[x, y]");
            std::tie(draw.x2, draw.y2) = pair(r, object, "to", "[x, y]");
            draw.width = r.narrowed(r.field(object, "width"), "width");
            break;
        case DrawKind::Box:
        case DrawKind::Fill:
            draw.x = r.number(r.field(object, "x"), "x");
            draw.y = r.number(r.field(object, "y"), "y");
            // A box's or fill's size is kept in x2/y2, where a line keeps its end.
            std::tie(draw.x2, draw.y2) = pair(r, object, "size", "[width, height]");
            break;
    }
    const Json& color = r.field(object, "color");
    if (!color.is_array() || color.size() != 4) r.fail("color", "[r, g, b, a]", color);
    for (std::size_t i = 0; i < 4; ++i) draw.color[i] = r.narrowed(color[i], "color");
    // Without "plugin", the draw matches a call from any plugin.
    if (object.contains("plugin")) {
        if (!object["plugin"].is_string()) r.fail("plugin", "a plugin's class name", object["plugin"]);
        draw.plugin = object["plugin"].get<std::string>();
    }
    return draw;
}

// Exactly the float the log was written from; a null stands for any value without a JSON spelling.
bool same(const std::optional<float>& logged, float drawn) { return logged ? *logged == drawn : !std::isfinite(drawn); }

// In double, as the log's decimal was written: 100.05 is within 0.05 of 100. A decimal that reads
// back to the very float drawn matches whatever the tolerance: far from the origin a float's
// neighbours are more than the tolerance apart, and its shortest decimal may lie between them.
bool near(const std::optional<double>& logged, float drawn, double tolerance) {
    if (!logged) return !std::isfinite(drawn);
    return std::fabs(*logged - static_cast<double>(drawn)) <= tolerance || static_cast<float>(*logged) == drawn;
}

bool matches(const LoggedDraw& expected, double t, const DrawCall& drawn, double tolerance) {
    // Time is compared exactly, as a double. For a line, `position` is its "from" point.
    const bool common = expected.t == t && expected.kind == drawn.kind &&
                        (!expected.plugin || *expected.plugin == asLogged(drawn.plugin)) &&
                        same(expected.color[0], drawn.color.R) && same(expected.color[1], drawn.color.G) &&
                        same(expected.color[2], drawn.color.B) && same(expected.color[3], drawn.color.A) &&
                        near(expected.x, drawn.position.X, tolerance) && near(expected.y, drawn.position.Y, tolerance);
    if (!common) return false;
    switch (drawn.kind) {
        case DrawKind::Text:
            return expected.text == inLogSpelling(drawn.text) && same(expected.scaleX, drawn.scaleX) &&
                   same(expected.scaleY, drawn.scaleY);
        case DrawKind::Line:
            return same(expected.width, drawn.width) && near(expected.x2, drawn.end.X, tolerance) &&
                   near(expected.y2, drawn.end.Y, tolerance);
        case DrawKind::Box:
        case DrawKind::Fill:
            break;
    }
    // Only boxes and fills reach this: they compare their size.
    return near(expected.x2, drawn.size.X, tolerance) && near(expected.y2, drawn.size.Y, tolerance);
}

// Null is shown as "null", as the log writes it.
std::string shown(const std::optional<double>& value) { return value ? fmt::format("{}", *value) : "null"; }
std::string shown(const std::optional<float>& value) { return value ? fmt::format("{}", *value) : "null"; }

// Every field in which the draw differs from the expected one, each as "NAME: EXPECTED expected,
// DRAWN drawn" (positions with the tolerance they broke).
std::vector<std::string> differingFields(const LoggedDraw& expected, double t, const DrawCall& drawn,
                                         double tolerance) {
    std::vector<std::string> fields;
    const auto exact = [&](const char* name, bool same, const std::string& want, const std::string& got) {
        if (!same) fields.push_back(fmt::format("{}: {} expected, {} drawn", name, want, got));
    };
    const auto placed = [&](const char* name, const std::optional<double>& want, float got) {
        if (!near(want, got, tolerance)) {
            fields.push_back(fmt::format("{}: {} expected, {} drawn (beyond the tolerance of {} px)", name, shown(want),
                                         got, tolerance));
        }
    };
    exact("t", expected.t == t, fmt::format("{}", expected.t), fmt::format("{}", t));
    exact("kind", expected.kind == drawn.kind, drawLogRow(expected.kind).name, drawLogRow(drawn.kind).name);
    // The remaining fields mean different things for different kinds, so they are not compared
    // once the kinds differ.
    if (expected.kind != drawn.kind) return fields;
    // With no plugin in the log, the first argument is true and no line is added.
    exact("plugin", !expected.plugin || *expected.plugin == asLogged(drawn.plugin), expected.plugin.value_or(""),
          drawn.plugin);
    const char* channels[] = {"color[0]", "color[1]", "color[2]", "color[3]"};
    const float drawnColor[] = {drawn.color.R, drawn.color.G, drawn.color.B, drawn.color.A};
    for (std::size_t i = 0; i < 4; ++i) {
        exact(channels[i], same(expected.color[i], drawnColor[i]), shown(expected.color[i]),
              fmt::format("{}", drawnColor[i]));
    }
    const bool line = drawn.kind == DrawKind::Line;
    placed(line ? "from[0]" : "x", expected.x, drawn.position.X);
    placed(line ? "from[1]" : "y", expected.y, drawn.position.Y);
    switch (drawn.kind) {
        case DrawKind::Text:
            exact("text", expected.text == inLogSpelling(drawn.text), expected.text, inLogSpelling(drawn.text));
            exact("scale[0]", same(expected.scaleX, drawn.scaleX), shown(expected.scaleX),
                  fmt::format("{}", drawn.scaleX));
            exact("scale[1]", same(expected.scaleY, drawn.scaleY), shown(expected.scaleY),
                  fmt::format("{}", drawn.scaleY));
            break;
        case DrawKind::Line:
            placed("to[0]", expected.x2, drawn.end.X);
            placed("to[1]", expected.y2, drawn.end.Y);
            exact("width", same(expected.width, drawn.width), shown(expected.width), fmt::format("{}", drawn.width));
            break;
        case DrawKind::Box:
        case DrawKind::Fill:
            placed("size[0]", expected.x2, drawn.size.X);
            placed("size[1]", expected.y2, drawn.size.Y);
            break;
    }
    return fields;
}

}  // namespace

// Rebuilds a drawable call from a log row for the kept differing frame. A null coordinate or
// colour channel becomes 0, and a null width or scale becomes 1.
DrawCall drawCallOf(const LoggedDraw& draw) {
    const auto number = [](const auto& value) { return static_cast<float>(value.value_or(0.0)); };
    DrawCall call;
    call.kind = draw.kind;
    call.text = draw.plainText;
    call.position = Vector2F{number(draw.x), number(draw.y)};
    if (draw.kind == DrawKind::Line) call.end = Vector2F{number(draw.x2), number(draw.y2)};
    if (draw.kind == DrawKind::Box || draw.kind == DrawKind::Fill)
        call.size = Vector2F{number(draw.x2), number(draw.y2)};
    call.width = draw.width.value_or(1.0F);
    call.scaleX = draw.scaleX.value_or(1.0F);
    call.scaleY = draw.scaleY.value_or(1.0F);
    call.color = LinearColor{draw.color[0].value_or(0.0F), draw.color[1].value_or(0.0F), draw.color[2].value_or(0.0F),
                             draw.color[3].value_or(0.0F)};
    call.plugin = draw.plugin.value_or("");
    return call;
}

ExpectedDraws ExpectedDraws::read(const std::filesystem::path& file) {
    ExpectedDraws result;
    result.file = file;
    const std::string text = readBoundedFile(file);
    std::size_t previousFrame = 0;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        // A last line without a newline ends at text.size(), and start then passes the end, which
        // stops the loop.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Strips the carriage return of CRLF files. Blank lines are skipped but still counted, so
        // reported line numbers match the file.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        LoggedDraw draw = readLine(line, file, lineNumber);
        // Equal frame numbers are allowed; for example, frame 3 after frame 5 is refused.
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

// Counts every difference. differingFrames goes up when the frame changes between calls, which
// counts correctly because frames are compared one after another. Only the first difference keeps
// its details.
void ExpectedDraws::differ(std::size_t frame, double t, std::size_t index, const LoggedDraw* expected,
                           const DrawCall* drawn, double tolerance) {
    ++differences;
    if (lastDifferingFrame != frame) ++differingFrames;
    lastDifferingFrame = frame;
    if (first) return;
    std::string line = "(none)";
    if (drawn) {
        line.clear();
        appendDrawLogLine(line, frame, t, *drawn);
        // appendDrawLogLine ends the line with a newline, which is not wanted here.
        line.pop_back();  // its newline
    }
    first = FirstDifference{frame, t, index, expected ? expected->source : "(none)", line, {}};
    // Field-by-field details only make sense when both draws exist.
    if (expected && drawn) first->fields = differingFields(*expected, t, *drawn, tolerance);
}

void ExpectedDraws::compareInOrder(std::size_t frame, double t, const std::vector<const LoggedDraw*>& expected,
                                   const std::vector<std::size_t>& expectedIndex,
                                   const std::vector<const DrawCall*>& drawn,
                                   const std::vector<std::size_t>& drawnIndex, double tolerance, bool marking) {
    // Draw i is compared with draw i, and a draw with no partner on the other side counts as a
    // difference. For example, expected A B C against drawn A C gives two differences: B against
    // C, and C against nothing.
    const std::size_t count = std::max(expected.size(), drawn.size());
    for (std::size_t i = 0; i < count; ++i) {
        const LoggedDraw* want = i < expected.size() ? expected[i] : nullptr;
        const DrawCall* got = i < drawn.size() ? drawn[i] : nullptr;
        if (!want || !got || !matches(*want, t, *got, tolerance)) {
            // The index reported is the drawn one when there is a drawn draw, else the expected
            // one.
            differ(frame, t, got ? drawnIndex[i] : expectedIndex[i], want, got, tolerance);
            if (marking && want) expectedMarks[expectedIndex[i]] = true;
            if (marking && got) drawnMarks[drawnIndex[i]] = true;
        }
    }
}

const LoggedDraw* ExpectedDraws::firstDrawOutside(const std::vector<std::size_t>& frames) const {
    for (const auto& [frame, draws] : byFrame) {
        // `frames` must be sorted for binary_search. Returns the first draw of the first frame, in
        // byFrame's order, that is not listed.
        if (!draws.empty() && !std::binary_search(frames.begin(), frames.end(), frame)) return &draws.front();
    }
    return nullptr;
}

void ExpectedDraws::compareFrame(std::size_t frame, double t, const std::vector<DrawCall>& calls, double tolerance) {
    runTotal += calls.size();
    const auto found = byFrame.find(frame);
    // A static empty vector, so the reference stays valid for a frame with nothing expected.
    static const std::vector<LoggedDraw> none;
    const std::vector<LoggedDraw>& expected = found == byFrame.end() ? none : found->second;
    // Draws are grouped by plugin only when every expected draw names one; a single unnamed row
    // puts the whole frame into one group. An empty frame counts as named.
    const bool byPlugin = std::all_of(expected.begin(), expected.end(), [](const LoggedDraw& d) { return d.plugin; });
    // Each plugin's draws in their own order (all of them together when the log names no plugins).
    std::vector<std::string> plugins;
    // A linear search; groups are numbered in the order they first appear, expected draws first.
    const auto groupOf = [&](const std::string& plugin) {
        const std::string group = byPlugin ? plugin : std::string();
        const auto at = std::find(plugins.begin(), plugins.end(), group);
        if (at != plugins.end()) return static_cast<std::size_t>(at - plugins.begin());
        plugins.push_back(group);
        return plugins.size() - 1;
    };
    std::vector<std::vector<const LoggedDraw*>> wanted;
    std::vector<std::vector<std::size_t>> wantedIndex;
    std::vector<std::vector<const DrawCall*>> got;
    std::vector<std::vector<std::size_t>> gotIndex;
    // Keeps the four lists as long as `plugins` after each new group.
    const auto grow = [&] {
        wanted.resize(plugins.size());
        wantedIndex.resize(plugins.size());
        got.resize(plugins.size());
        gotIndex.resize(plugins.size());
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::size_t group = groupOf(expected[i].plugin.value_or(""));
        grow();
        wanted[group].push_back(&expected[i]);
        wantedIndex[group].push_back(i);
    }
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // Drawn plugin names are put into their logged form, so they meet the names read back from
        // the log.
        const std::size_t group = groupOf(asLogged(calls[i].plugin));
        grow();
        got[group].push_back(&calls[i]);
        gotIndex[group].push_back(i);
    }
    // Until a frame differs, each frame's draws are marked in case it is the first that does; only
    // that one is kept (the marks' buffers serve every frame before it).
    const bool marking = !firstFrame;
    if (marking) {
        expectedMarks.assign(expected.size(), false);
        drawnMarks.assign(calls.size(), false);
    }
    const std::size_t before = differences;
    for (std::size_t g = 0; g < plugins.size(); ++g) {
        compareInOrder(frame, t, wanted[g], wantedIndex[g], got[g], gotIndex[g], tolerance, marking);
    }
    if (marking && differences > before) {
        // Copies the frame's calls and marks, and turns the expected rows back into calls so both
        // sides can be shown.
        DifferingFrame kept{frame, {}, expectedMarks, calls, drawnMarks};
        for (const LoggedDraw& draw : expected) kept.expected.push_back(drawCallOf(draw));
        firstFrame = std::move(kept);
    }
    // Removing the frame leaves only frames the run never compared for finish().
    if (found != byFrame.end()) byFrame.erase(found);
}

void ExpectedDraws::finish() {
    for (const auto& [frame, draws] : byFrame) {
        // Each leftover expected draw is counted as missing, with its position in its frame as the
        // index; the tolerance is unused since nothing was drawn.
        for (std::size_t i = 0; i < draws.size(); ++i) differ(frame, draws[i].t, i, &draws[i], nullptr, 0.0);
    }
    byFrame.clear();
}

void ExpectedDraws::report(std::ostream& err) const {
    // Prints nothing when no draw differed. The draw index is shown counting from 1.
    if (!first) return;
    fmt::print(err,
               "{}: draws differ from the expected ones, first at frame {} (t = {:.3f} s), draw {} of the frame:\n",
               terminalLine(file.string()), first->frame, first->t, first->index + 1);
    fmt::print(err, "  expected: {}\n  this run: {}\n", terminalLine(first->expected), terminalLine(first->drawn));
    for (const std::string& field : first->fields) fmt::print(err, "  differs in {}\n", terminalLine(field));
    fmt::print(err, "{} {} in all ({} expected, {} drawn), in {} {}\n", differences,
               differences == 1 ? "draw differs" : "draws differ", expectedTotal, runTotal, differingFrames,
               differingFrames == 1 ? "frame" : "frames");
}

}  // namespace simhost
