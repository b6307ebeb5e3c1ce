/*
 * Checks a scenario's expect events against the state after each frame. The constructor picks out
 * the expect events and sorts their indices by time. When there are any, it hooks the host's
 * console and fired-function observers to fill a shared SinceLastExpect. check takes every event
 * due by the frame's time and runs each part the event names through a per-part check that yields
 * a Miss or nothing. It formats one line per miss, then clears what was gathered so the next
 * expect sees only what came after.
 */
#include "session/expectations.h"

#include <algorithm>
#include <cmath>
#include <regex>

#include <fmt/format.h>

#include "game/world.h"

namespace simhost {

namespace {

std::string pointText(Vector2F at) { return fmt::format("({:.1f}, {:.1f})", at.X, at.Y); }
std::string placeText(Vector at) { return fmt::format("({:g}, {:g}, {:g})", at.X, at.Y, at.Z); }

// Both coordinates are widened to double before the difference is taken.
double distance(Vector2F a, Vector2F b) { return std::hypot(double{a.X} - b.X, double{a.Y} - b.Y); }

// What one part expected and what was there instead; nothing when it held.
struct Miss {
    std::string expected;
    std::string found;
};
using Check = std::optional<Miss>;

// How many of a list the found side names before it says how many more there were.
constexpr std::size_t namedAtMost = 5;

template <typename T, typename Name>
std::string listed(const std::vector<T>& items, Name name, std::string_view none) {
    // An empty list gives the `none` text; seven items give the first five, then " and 2 more".
    if (items.empty()) return std::string(none);
    std::string text;
    for (std::size_t i = 0; i < items.size() && i < namedAtMost; ++i) text += (i > 0 ? ", " : "") + name(items[i]);
    if (items.size() > namedAtMost) text += fmt::format(" and {} more", items.size() - namedAtMost);
    return text;
}

Check consoleCheck(const std::string& pattern, const SinceLastExpect& seen) {
    const std::regex wanted(pattern);
    try {
        // regex_search, not a whole-line match: any line since the previous expect that contains a
        // match satisfies the part.
        for (const std::string& line : seen.consoleLines) {
            if (std::regex_search(line, wanted)) return std::nullopt;
        }
    } catch (const std::regex_error& error) {
        // A line too long or too odd for the library's matcher: said as the part's failure.
        return Miss{fmt::format("a console line matching /{}/ since the expect before", pattern),
                    fmt::format("a line it could not be matched against ({})", error.what())};
    }
    std::vector<std::string> last(
        seen.consoleLines.end() - static_cast<std::ptrdiff_t>(std::min(seen.consoleLines.size(), std::size_t{3})),
        seen.consoleLines.end());
    return Miss{fmt::format("a console line matching /{}/ since the expect before", pattern),
                fmt::format("{} lines{}{}", seen.consoleLines.size(), last.empty() ? "" : ", the last: ",
                            listed(
                                last, [](const std::string& line) { return fmt::format("\"{}\"", line); }, ""))};
}

Check drawCheck(const ExpectedDraw& wanted, const std::vector<DrawCall>& draws) {
    // Only text draws are candidates and named in a miss; lines, boxes and fills are ignored.
    std::vector<const DrawCall*> texts;
    for (const DrawCall& call : draws) {
        if (call.kind == DrawKind::Text) texts.push_back(&call);
    }
    const auto named = [](const DrawCall* call) {
        return fmt::format("\"{}\" at {}", call->text, pointText(centreOf(*call)));
    };
    // Without `around`, any text draw with equal text passes, wherever it is.
    if (!wanted.around) {
        for (const DrawCall* call : texts) {
            if (call->text == wanted.text) return std::nullopt;
        }
        return Miss{fmt::format("a draw of \"{}\"", wanted.text), "the frame's texts: " + listed(texts, named, "none")};
    }
    const std::string expected =
        fmt::format("a draw of \"{}\" within {:g} px of {}", wanted.text, wanted.within, pointText(*wanted.around));
    // With `around`, only the nearest same-text draw decides. For example, within 10 of (100,
    // 100), a draw centred at (106, 108) is 10.00 px off and passes, because the bound is
    // inclusive.
    const DrawCall* nearest = nearestText(draws, wanted.text, *wanted.around);
    // Null means no text draw had the wanted text, so the miss lists the texts that were drawn
    // instead.
    if (nearest == nullptr) return Miss{expected, "the frame's texts: " + listed(texts, named, "none")};
    const double off = distance(centreOf(*nearest), *wanted.around);
    if (off <= wanted.within) return std::nullopt;
    return Miss{expected, fmt::format("the nearest at {}, {:.2f} px away", pointText(centreOf(*nearest)), off)};
}

Check placeCheck(std::string_view what, const ExpectedPlace& wanted, Vector at) {
    const double off = distanceBetween(at, wanted.location);
    if (off <= wanted.within) return std::nullopt;
    return Miss{fmt::format("{} within {:g} units of {}", what, wanted.within, placeText(wanted.location)),
                fmt::format("{}, {:.2f} units away", placeText(at), off)};
}

Check hookCheck(const std::string& function, const SinceLastExpect& seen) {
    // The function needs to appear only once among those fired since the previous expect.
    if (std::find(seen.fired.begin(), seen.fired.end(), function) != seen.fired.end()) return std::nullopt;
    return Miss{fmt::format("\"{}\" fired since the expect before", function),
                seen.fired.empty() ? std::string("nothing fired")
                                   : "fired: " + listed(
                                                     seen.fired, [](const std::string& name) { return name; }, "")};
}

// Every part of `expected` that failed, in the table's order of its keys.
std::vector<Miss> misses(const ScenarioEvent& event, World& world, const std::vector<DrawCall>& draws,
                         const SinceLastExpect& seen) {
    // Parts are checked in a fixed order: console, draw, ball, car place, car boost, score, hook.
    // A part the event leaves out adds nothing.
    const Expectation& expected = event.expectation;
    std::vector<Check> checks;
    if (expected.console) checks.push_back(consoleCheck(*expected.console, seen));
    if (expected.draw) checks.push_back(drawCheck(*expected.draw, draws));
    if (expected.ball) checks.push_back(placeCheck("the ball", *expected.ball, world.ball()->location()));
    // When the event names no car, or no car of that name exists, the car parts are skipped: they
    // neither pass nor fail.
    if (const Car* car = event.car.empty() ? nullptr : world.findCar(event.car)) {
        const std::string name = fmt::format("car \"{}\"", event.car);
        if (expected.carPlace) checks.push_back(placeCheck(name, *expected.carPlace, car->location()));
        // Boost passes when it is within expectedBoostWithin of the expected amount, either way.
        if (expected.carBoost && std::fabs(car->boostAmount() - *expected.carBoost) > expectedBoostWithin) {
            checks.push_back(Miss{fmt::format("{} with {:g} boost", name, *expected.carBoost),
                                  fmt::format("{:g}", car->boostAmount())});
        }
    }
    if (expected.score) {
        // Score index 0 is compared with the expected [0] and index 1 with [1]; either mismatch is
        // one miss showing both.
        const int blue = world.match().teamScore(0);
        const int orange = world.match().teamScore(1);
        if (blue != (*expected.score)[0] || orange != (*expected.score)[1]) {
            checks.push_back(Miss{fmt::format("the score [{}, {}]", (*expected.score)[0], (*expected.score)[1]),
                                  fmt::format("[{}, {}]", blue, orange)});
        }
    }
    if (expected.hook) checks.push_back(hookCheck(*expected.hook, seen));
    std::vector<Miss> failed;
    // Only the checks that produced a Miss are kept.
    for (Check& check : checks) {
        if (check) failed.push_back(std::move(*check));
    }
    return failed;
}

}  // namespace

// The centre is the midpoint of boundsOf's corners; bounds (10, 20) to (30, 40) give (20, 30).
Vector2F centreOf(const DrawCall& call) {
    const DrawBounds bounds = boundsOf(call);
    return Vector2F{(bounds.min.X + bounds.max.X) / 2.0F, (bounds.min.Y + bounds.max.Y) / 2.0F};
}

const DrawCall* nearestText(const std::vector<DrawCall>& draws, const std::string& text, Vector2F point) {
    const DrawCall* nearest = nullptr;
    // `best` is read only after `nearest` is set, so its starting value never decides anything.
    double best = 0.0;
    for (const DrawCall& call : draws) {
        if (call.kind != DrawKind::Text || call.text != text) continue;
        const double off = distance(centreOf(call), point);
        // Strict less-than keeps the earlier draw when two are equally near.
        if (nearest == nullptr || off < best) {
            nearest = &call;
            best = off;
        }
    }
    return nearest;
}

ExpectationCheck::ExpectationCheck(Host& host, const Scenario& scenario)
    : host(host), scenario(scenario), seen(std::make_shared<SinceLastExpect>()) {
    for (std::size_t i = 0; i < scenario.events.size(); ++i) {
        if (scenario.events[i].type == EventType::Expect) byTime.push_back(i);
    }
    // stable_sort keeps file order among events with the same time.
    std::stable_sort(byTime.begin(), byTime.end(),
                     [&](std::size_t a, std::size_t b) { return scenario.events[a].t < scenario.events[b].t; });
    // A scenario without expects registers no observers, so nothing is gathered.
    if (byTime.empty()) return;
    host.console().addSink([seen = seen](LineKind, const std::string& line) { seen->consoleLines.push_back(line); });
    host.addFiredObserver(
        [seen = seen](std::string_view function, pluginsdk::runtime::Actor*) { seen->fired.emplace_back(function); });
}

std::vector<std::string> ExpectationCheck::check(std::size_t frame, double t, const std::vector<DrawCall>& draws) {
    std::vector<std::string> lines;
    // Returning early when nothing is due leaves the gathered lines in place, so they carry over
    // to the next expect.
    if (next == byTime.size() || scenario.events[byTime[next]].t > t) return lines;
    // Several expects due by the same frame are all checked against the same draws and the same
    // gathered lines.
    for (; next < byTime.size() && scenario.events[byTime[next]].t <= t; ++next) {
        const ScenarioEvent& event = scenario.events[byTime[next]];
        ++checked;
        const std::vector<Miss> failedParts = misses(event, host.world(), draws, *seen);
        // An event counts as failed once, however many of its parts missed, while each missed part
        // gets its own line.
        if (!failedParts.empty()) ++failed;
        for (const Miss& miss : failedParts) {
            const std::string& message = event.expectation.message;
            lines.push_back(fmt::format("expect failed: {}: events[{}] at {:g} s (frame {}): {}expected {}, found {}",
                                        scenario.file.string(), byTime[next], event.t, frame,
                                        message.empty() ? "" : message + ": ", miss.expected, miss.found));
        }
    }
    // Cleared only after every event due this frame, so each expect sees everything since the last
    // frame at which an expect was checked.
    seen->consoleLines.clear();
    seen->fired.clear();
    return lines;
}

}  // namespace simhost
