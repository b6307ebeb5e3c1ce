/*
 * Writes draw calls as one JSON object per line and describes the draw log's row kinds. Lines are
 * built with fmt straight into the caller's string. Numbers go through JsonNumber so that
 * non-finite floats stay valid JSON, and text goes through nlohmann::json so that any bytes do.
 * drawLogRow and drawLogRowOfKind look rows up in the drawLogRows table, by kind and by name
 * respectively.
 */
#include "session/draw_log.h"

#include <cmath>
#include <iterator>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace simhost {

namespace {

// A plugin may pass any float; NaN and infinities have no JSON spelling and are written as null.
struct JsonNumber {
    float value;
};

}  // namespace

}  // namespace simhost

template <>
struct fmt::formatter<simhost::JsonNumber> : fmt::formatter<float> {
    template <typename Context>
    auto format(simhost::JsonNumber number, Context& context) const {
        if (!std::isfinite(number.value)) return fmt::format_to(context.out(), "null");
        // Finite values use fmt's float formatting, so format specs apply exactly as for a plain
        // float.
        return fmt::formatter<float>::format(number.value, context);
    }
};

namespace simhost {

const DrawLogRow& drawLogRow(DrawKind kind) {
    for (const DrawLogRow& row : drawLogRows) {
        if (row.kind == kind) return row;
    }
    // When no row has the kind, this falls back to the first row instead of failing.
    return drawLogRows[0];  // every kind has its row
}

const DrawLogRow* drawLogRowOfKind(std::string_view kind) {
    for (const DrawLogRow& row : drawLogRows) {
        // The text row is skipped, so its name never resolves to a row; an unknown name gives
        // nullptr.
        if (row.kind != DrawKind::Text && kind == row.name) return &row;
    }
    return nullptr;
}

std::string drawLogRowsText() {
    std::string text;
    for (const DrawLogRow& row : drawLogRows) {
        std::string keys;
        for (const char* key : row.keys) keys += std::string(keys.empty() ? "" : ", ") + "\"" + key + "\"";
        // Each row becomes one indented line: the name padded to five characters, then its keys
        // quoted and comma-separated inside braces, then its meaning.
        text += fmt::format("  {:<5} {{{}}}: {}\n", row.name, keys, row.meaning);
    }
    return text;
}

void appendDrawLogLine(std::string& out, std::size_t frame, double t, const DrawCall& call) {
    // Plugin text may hold any bytes: control characters are escaped and bytes that are not
    // UTF-8 become U+FFFD, so every line stays JSON. Numbers keep fmt's shortest round-trip form.
    const auto quoted = [](const std::string& value) {
        // This is a compact dump with the replace handler, so invalid UTF-8 becomes U+FFFD instead
        // of throwing.
        return nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    };
    const auto color = [&call] {
        return fmt::format("[{},{},{},{}]", JsonNumber{call.color.R}, JsonNumber{call.color.G},
                           JsonNumber{call.color.B}, JsonNumber{call.color.A});
    };
    switch (call.kind) {
        case DrawKind::Text:
            // Text leaves the switch to use the text line written after it, while line, box and
            // fill return early.
            break;
        case DrawKind::Line:
            fmt::format_to(std::back_inserter(out),
                           "{{\"frame\":{},\"t\":{},\"kind\":\"line\",\"from\":[{},{}],\"to\":[{},{}],\"width\":{},"
                           "\"color\":{},\"plugin\":{}}}\n",
                           frame, t, JsonNumber{call.position.X}, JsonNumber{call.position.Y}, JsonNumber{call.end.X},
                           JsonNumber{call.end.Y}, JsonNumber{call.width}, color(), quoted(call.plugin));
            return;
        case DrawKind::Box:
        case DrawKind::Fill:
            fmt::format_to(std::back_inserter(out),
                           "{{\"frame\":{},\"t\":{},\"kind\":\"{}\",\"x\":{},\"y\":{},\"size\":[{},{}],\"color\":{},"
                           "\"plugin\":{}}}\n",
                           frame, t, drawLogRow(call.kind).name, JsonNumber{call.position.X},
                           JsonNumber{call.position.Y}, JsonNumber{call.size.X}, JsonNumber{call.size.Y}, color(),
                           quoted(call.plugin));
            return;
    }
    // Text lines carry no kind key, and their colour is written inline rather than through the
    // color helper, with the same four numbers.
    fmt::format_to(std::back_inserter(out),
                   "{{\"frame\":{},\"t\":{},\"text\":{},\"x\":{},\"y\":{},\"scale\":[{},{}],\"color\":[{},{},{},{}],"
                   "\"plugin\":{}}}\n",
                   frame, t, quoted(call.text), JsonNumber{call.position.X}, JsonNumber{call.position.Y},
                   JsonNumber{call.scaleX}, JsonNumber{call.scaleY}, JsonNumber{call.color.R}, JsonNumber{call.color.G},
                   JsonNumber{call.color.B}, JsonNumber{call.color.A}, quoted(call.plugin));
}

}  // namespace simhost
