// The testing API's draws: what the canvas recorded, as a test reads it and matches it.
#include <cmath>

#include <fmt/format.h>

#include "pluginsdk/testing.h"
#include "session/expectations.h"
#include "testing/draw_view.h"

namespace pluginsdk::testing {

namespace {

// copied converts the kind by its numeric value, so these three kinds must have equal values in
// both enums; Text is not checked here.
static_assert(static_cast<int>(DrawKind::Fill) == static_cast<int>(simhost::DrawKind::Fill) &&
                  static_cast<int>(DrawKind::Box) == static_cast<int>(simhost::DrawKind::Box) &&
                  static_cast<int>(DrawKind::Line) == static_cast<int>(simhost::DrawKind::Line),
              "the two kinds of draw name the same kinds in the same order");

// Text, and any value the switch does not list, falls out of the switch to the final "text".
const char* kindName(DrawKind kind) {
    switch (kind) {
        case DrawKind::Line:
            return "line";
        case DrawKind::Box:
            return "box";
        case DrawKind::Fill:
            return "fill";
        case DrawKind::Text:
            break;
    }
    return "text";
}

// Each coordinate is printed to one decimal, so (12.345, 7) prints as "(12.3, 7.0)".
std::string pointText(Vector2F at) { return fmt::format("({:.1f}, {:.1f})", at.X, at.Y); }

}  // namespace

namespace {

// The fields the two records of a draw share, from one to the other.
template <typename To, typename From>
To copied(const From& from) {
    // The fields are copied one by one, so a field missing from this list is left at its default
    // in the result.
    To to;
    to.plugin = from.plugin;
    to.kind = static_cast<decltype(to.kind)>(from.kind);
    to.text = from.text;
    to.position = from.position;
    to.end = from.end;
    to.size = from.size;
    to.scaleX = from.scaleX;
    to.scaleY = from.scaleY;
    to.width = from.width;
    to.color = from.color;
    return to;
}

}  // namespace

Draw drawOf(const simhost::DrawCall& call) { return copied<Draw>(call); }

simhost::DrawCall callOf(const Draw& draw) { return copied<simhost::DrawCall>(draw); }

// The centre comes from the host's centreOf on the converted call, so a test and the expectations
// agree on where a draw sits.
Vector2F Draw::centre() const { return simhost::centreOf(callOf(*this)); }

std::string Draw::describe() const {
    const std::string colour = fmt::format("colour ({:g}, {:g}, {:g}, {:g})", color.R, color.G, color.B, color.A);
    if (kind == DrawKind::Text) {
        return fmt::format("{} text \"{}\" centred at {}, scale {:.2f} x {:.2f}, {}", plugin, text, pointText(centre()),
                           scaleX, scaleY, colour);
    }
    // Only lines print a width; boxes and fills end at position plus size, e.g. position (10, 20)
    // and size (30, 5) print "to (40.0, 25.0)".
    const std::string line = kind == DrawKind::Line ? fmt::format(", width {:g}", width) : std::string();
    return fmt::format("{} {} from {} to {}{}, {}", plugin, kindName(kind), pointText(position),
                       pointText(kind == DrawKind::Line ? end : Vector2F{position.X + size.X, position.Y + size.Y}),
                       line, colour);
}

// An empty optional keeps every text draw; a given text must match exactly.
std::vector<Draw> Draws::texts(std::optional<std::string_view> text) const {
    std::vector<Draw> found;
    for (const Draw& draw : list) {
        if (draw.kind == DrawKind::Text && (!text || draw.text == *text)) found.push_back(draw);
    }
    return found;
}

Draws Draws::of(std::string_view plugin) const {
    std::vector<Draw> found;
    for (const Draw& draw : list) {
        if (draw.plugin == plugin) found.push_back(draw);
    }
    // The filtered list keeps the unfiltered frame's index and time.
    return Draws(frameIndex, time, std::move(found));
}

std::optional<Draw> Draws::textNear(std::string_view text, Vector2F point, float within) const {
    std::vector<simhost::DrawCall> calls;
    calls.reserve(list.size());
    // Both vectors are built in the same order, so a pointer's offset into calls is the index of
    // the same draw in list.
    for (const Draw& draw : list) calls.push_back(callOf(draw));
    const simhost::DrawCall* nearest = simhost::nearestText(calls, std::string(text), point);
    if (nearest == nullptr) return std::nullopt;
    const Vector2F centre = simhost::centreOf(*nearest);
    // Only the nearest text is measured: if it is farther than `within`, the result is empty, even
    // if another draw with the text exists. A distance exactly equal to `within` counts as near.
    if (std::hypot(double{centre.X} - point.X, double{centre.Y} - point.Y) > within) return std::nullopt;
    return list[static_cast<std::size_t>(nearest - calls.data())];
}

std::string Draws::describe() const {
    std::string text =
        fmt::format("frame {} (t {:.3f} s): {} {}", frameIndex, time, list.size(), list.size() == 1 ? "draw" : "draws");
    for (const Draw& draw : list) text += "\n  " + draw.describe();
    return text;
}

}  // namespace pluginsdk::testing
