/*
 * Builds the single table of what a scenario file may hold: each object kind's keys with a
 * description, a default and an optional number range, and each event type with the keys it takes.
 * The object table is built once, on first use, and its defaults are read off default-constructed
 * script structs and other shared values, so the help text follows them. Each object's keyNames
 * views are filled in only after the table is in its final storage. The event table borrows the
 * expect event's key names from the object table, so building it builds the object table first.
 * Lookups scan linearly, and scenarioFormatText turns both tables into help lines.
 */
#include "scenario/scenario_format.h"

#include <stdexcept>

#include <fmt/format.h>

namespace simhost {

namespace {

// "{:g}" gives the shortest general form with six significant digits: 100 prints "100", 0.5 prints
// "0.5", 1e9 prints "1e+09".
std::string number(double value) { return fmt::format("{:g}", value); }

// Each component uses the same "{:g}" form, so a vector at the origin prints "(0, 0, 0)".
std::string place(Vector at) { return fmt::format("({:g}, {:g}, {:g})", at.X, at.Y, at.Z); }

// Appends each ranged key's range to its description, so boost's "the amount it starts with"
// becomes "the amount it starts with; from 0 to 100".
ScenarioObject object(std::string name, std::vector<ScenarioKey> keys) {
    for (ScenarioKey& key : keys) {
        // `key` refers into the by-value parameter, so the edit is carried into the returned
        // object by the move below.
        if (key.range) key.holds += "; " + rangeText(*key.range);
    }
    // keyNames stays empty here. The objects are then copied out of an initializer list into
    // `made`, and views taken now would point at strings left behind in the copies' sources.
    return ScenarioObject{std::move(name), std::move(keys), {}};
}

// Every event kind built here also accepts "t" and "type".
EventKind event(EventType type, std::string name, std::string holds, std::vector<std::string_view> keys) {
    // Prepends the two common keys, so the boost kind's keyNames become t, type, car, amount. The
    // views point at string literals, which live for the whole program.
    keys.insert(keys.begin(), {"t", "type"});
    return EventKind{type, std::move(name), std::move(holds), std::move(keys)};
}

}  // namespace

// The wording depends on lowExcluded: fovRange {0, 179, true} reads "above 0, at most 179",
// boostRange reads "from 0 to 100", and timeRange reads "from 0 to 1e+300".
std::string rangeText(const NumberRange& range) {
    return range.lowExcluded ? fmt::format("above {}, at most {}", number(range.low), number(range.high))
                             : fmt::format("from {} to {}", number(range.low), number(range.high));
}

const std::vector<ScenarioObject>& scenarioObjects() {
    // A function-local static: the lambda runs on the first call only, and later calls return the
    // same vector.
    static const std::vector<ScenarioObject> objects = [] {
        // These default-constructed script values supply the printed defaults, so the help shows
        // whatever defaults those types start with rather than numbers repeated here.
        const Scenario scenario;
        const CarScript car;
        const CameraKeyframe keyframe;
        const FollowCamera follow;
        const PadScript pad;
        const MatchScript match;
        const BallState ball;
        const CameraPose view = defaultView();
        // The order of objects and of keys here is the order the help prints them, and the order
        // of each object's keyNames.
        std::vector<ScenarioObject> made{
            object("scenario",
                   {{"duration", "seconds simulated", "required", timeRange},
                    {"fps", "frames per second; frame k is at t = k/fps, k = 0 .. floor(duration*fps)",
                     number(scenario.fps), NumberRange{0.0, 1e9, true}},
                    {"clock_start", "the game clock at t = 0", number(scenario.clockStart), NumberRange{-1e9, 1e9}},
                    {"screen", "[width, height] in pixels",
                     fmt::format("[{}, {}]", scenario.screen.width, scenario.screen.height)},
                    {"plugin",
                     "a module path, relative to the scenario file, or a list of them loaded in that order "
                     "(--plugin overrides it)",
                     "Padwatch beside simhost"},
                    {"cvars",
                     "{\"name\": \"value\", ...}, applied in file order after load, each value exactly as the string "
                     "holds it",
                     "none"},
                    {"cars", "a list of cars", "none"},
                    {"camera", "a list of camera keyframes, or a follow camera",
                     fmt::format("fixed at {} looking at the origin", place(view.location))},
                    {"pads",
                     "\"standard\" (the full 34: the six large pads, then 28 small ones), or a list of pads replacing "
                     "them; taking one adds its boost, up to 100, whatever the car has",
                     "the six large pads"},
                    {"auto_pickups", "a car within an available pad's radius takes it",
                     scenario.autoPickups ? "true" : "false"},
                    {"ball",
                     fmt::format("the ball of radius {:g}: on a path, or simulated from a start state; null: no ball",
                                 ballRadius),
                     fmt::format("simulated, at rest at {}", place(Ball{}.location()))},
                    {"local_car", "the name of the player's own car (GameWrapper::GetLocalCar)",
                     "the car a follow camera follows, else none"},
                    {"match", "the match's clock and score", "a new match"},
                    {"events", "a list of events", "none"},
                    {"expect_frames",
                     "a list of frame numbers: the only frames whose draws --expect writes and compares "
                     "(--expect-frames overrides it)",
                     "every frame"}}),
            object("car",
                   {{"name", "a name no other car has", "required"},
                    {"path",
                     fmt::format("a list of path points: linear, held at the ends, no faster than {} units a "
                                 "second from point to point",
                                 number(maxPathSpeed)),
                     "this or \"controls\""},
                    {"controls",
                     "a list of control points: the car drives by its inputs under the car physics, from its "
                     "start state (location, rotation, velocity); a write to it is its state",
                     "this or \"path\""},
                    {"team", "0 (blue) or 1 (orange)", number(car.team)},
                    {"boost", "the amount it starts with", number(car.boost), boostRange},
                    {"location", "[x, y, z] where a car with controls starts", "required with controls"},
                    {"rotation", "[pitch, yaw, roll] a car with controls starts with", "[0, 0, 0]"},
                    {"velocity", "[x, y, z] a car with controls starts with", "[0, 0, 0]"},
                    {"kickoff_spot",
                     "0 to 4: the car's spot in its team's list at a kickoff (ServerWrapper::GetKickoffSpots), "
                     "for a car with controls",
                     "the next free one, in the team's order of cars"},
                    {"after_write",
                     "\"coast\": a write takes it off its path for good, to coast; \"resume\": a write holds "
                     "until the next frame, where the car is back on its path (as a car a person drove in an older "
                     "recording)",
                     car.resumesAfterWrite ? "resume" : "coast"}}),
            object(
                "control point",
                {{"t", "seconds, rising from point to point; it holds until the next", "required", timeRange},
                 {"throttle", "forward +1, reverse -1", "the point before's, else 0", axisRange},
                 {"steer", "right +1, left -1", "the point before's, else 0", axisRange},
                 {"pitch", "in the air: the nose up +1; a dodge forward -1", "the point before's, else 0", axisRange},
                 {"yaw", "in the air: the nose right +1; a dodge to the right +1", "the point before's, else 0",
                  axisRange},
                 {"roll", "in the air: roll right +1", "the point before's, else 0", axisRange},
                 {"jump", "true or false: held", "the point before's, else false"},
                 {"boost", "true or false: held", "the point before's, else false"},
                 {"handbrake", "true or false: held", "the point before's, else false"}}),
            object("path point",
                   {{"t", "seconds, rising from point to point", "required", timeRange},
                    {"location", "[x, y, z]", "required"},
                    {"rotation",
                     "[pitch, yaw, roll], held to the next point (turning to the next one's, if it has one); without "
                     "any, the car faces along its motion",
                     "along its motion"},
                    {"boost", "the car's amount from the time it reaches the point", "unchanged", boostRange},
                    {"velocity", "[x, y, z]: the velocity the car reads from this point to the next (a recording's)",
                     "the segment's"}}),
            object("ball", {{"path",
                             fmt::format("a list of ball path points, linear, held at the ends, no faster than {} "
                                         "units a second; none: simulated",
                                         number(maxPathSpeed)),
                             "none"},
                            {"location", "[x, y, z] where the simulated ball starts", place(ball.location.toVector())},
                            {"velocity", "[x, y, z] units per second", place(ball.velocity.toVector())},
                            {"angular_velocity", "[x, y, z] radians per second", place(ball.spin.toVector())}}),
            object("ball path point", {{"t", "seconds, rising from point to point", "required", timeRange},
                                       {"location", "[x, y, z]", "required"}}),
            object("camera keyframe", {{"t", "seconds, rising from keyframe to keyframe", "required", timeRange},
                                       {"location", "[x, y, z]", "required"},
                                       {"rotation", "[pitch, yaw, roll]; exactly one of rotation and look_at", "-"},
                                       {"look_at", "[x, y, z] the camera faces", "-"},
                                       {"fov", "degrees", number(keyframe.fov), fovRange}}),
            object("follow camera",
                   {{"follow", "the name of a car in cars", "required"},
                    {"distance", "units behind the car", number(follow.distance), NumberRange{0.0, 1e6}},
                    {"height", "units above it", number(follow.height), NumberRange{-1e6, 1e6}},
                    {"fov", "degrees", number(follow.fov), fovRange}}),
            object("pad", {{"location", "[x, y, z]", "required"},
                           {"radius", "units from the pad within which a car takes it", number(pad.radius),
                            NumberRange{0.0, 1e6}},
                           {"respawn", "seconds until it is back", number(pad.respawn), NumberRange{0.0, 1e9}},
                           {"boost", "what taking it gives", number(pad.boost), boostRange}}),
            object(
                "expect event",
                {{"t", "seconds: checked once the first frame at or after it has played", "required", timeRange},
                 {"type", "\"expect\"", "required"},
                 {"message", "what is checked, in the author's words: said when a part fails",
                  "the failing part's own description"},
                 {"console",
                  "a regular expression (ECMAScript) that some console line written since the expect before "
                  "(or the start) contains",
                  "-"},
                 {"draw", "an expected draw", "-"},
                 {"ball", "an expected ball", "-"},
                 {"car", "the name of a car whose location or boost is expected", "-"},
                 {"location", "[x, y, z] where the car is expected", "-"},
                 {"within", "units the car may be from location", "0", NumberRange{0.0, 1e6}},
                 {"boost", fmt::format("the car's boost amount, to within {:g}", expectedBoostWithin), "-", boostRange},
                 {"score", "[blue, orange]: the score", "-"},
                 {"hook", "a function name fired since the expect before (or the start)", "-"}}),
            object("expected draw", {{"text", "a text one of the frame's draws has, exactly", "required"},
                                     {"near", "[x, y]: a pixel the centre of the text's cell is near", "anywhere"},
                                     {"within", "pixels from near", "0", NumberRange{0.0, 1e6}}}),
            object("expected ball", {{"location", "[x, y, z] where the ball is expected", "required"},
                                     {"within", "units it may be from there", "0", NumberRange{0.0, 1e6}}}),
            object(
                "match",
                {{"seconds_remaining", "the match clock, counting down with game time; at 0 the match is in overtime",
                  number(match.secondsRemaining), NumberRange{0.0, 1e9}},
                 {"score", "[blue, orange] goals", fmt::format("[{}, {}]", match.score[0], match.score[1])},
                 {"kickoff_delay", "seconds from a goal the simulated ball scores to the kickoff that resets it",
                  number(match.kickoffDelay), NumberRange{0.0, 3600.0}},
                 {"kickoff_at_start",
                  "true: the match starts with a kickoff (the cars with controls on their spots, then the countdown)",
                  match.kickoffAtStart ? "true" : "false"}}),
        };
        // Views of the names where they now stay.
        for (ScenarioObject& each : made) {
            // The views are taken now that each ScenarioKey sits in `made`'s own buffer.
            for (const ScenarioKey& key : each.keys) each.keyNames.emplace_back(key.name);
        }
        // Returning moves the vector, which hands over its element buffer, so the strings the
        // keyNames views point into stay where they are.
        return made;
    }();
    // A reference to the static table, valid for the rest of the program.
    return objects;
}

// Returns the first object whose name matches.
const ScenarioObject& scenarioObject(std::string_view name) {
    for (const ScenarioObject& object : scenarioObjects()) {
        if (object.name == name) return object;
    }
    // An unknown name is a programming error, not a file error. For example, a misspelt "expect
    // event" in the event table would throw while that table is being built.
    throw std::logic_error(fmt::format("no scenario object named {}", name));
}

const std::vector<EventKind>& eventKinds() {
    // Also built once. Its initializer calls scenarioObject, so the object table is complete
    // before the expect kind copies its views.
    static const std::vector<EventKind> kinds = {
        event(EventType::Pickup, "pickup",
              "\"car\" (a car's name) or \"location\" (a stand-in car there): the pickup hook fires",
              {"car", "location"}),
        event(EventType::Replay, "replay", "the replay hook fires", {}),
        event(EventType::Reset, "reset", "the kickoff reset hook fires", {}),
        event(EventType::Hook, "hook", "\"name\": that function's hooks fire, with no caller", {"name"}),
        event(EventType::Console, "console", "\"command\": runs as if typed in the console", {"command"}),
        event(EventType::GameState, "game_state", "\"present\": true or false, whether there is a game", {"present"}),
        event(EventType::Goal, "goal", "\"team\", optional \"car\": that team's score rises and the goal hook fires",
              {"team", "car"}),
        event(EventType::Boost, "boost", "\"car\", \"amount\": sets the car's boost", {"car", "amount"}),
        event(
            EventType::BallState, "ball",
            "any of \"location\", \"velocity\", \"angular_velocity\": sets the ball's, which is simulated from then on",
            {"location", "velocity", "angular_velocity"}),
        event(EventType::CarState, "car",
              "\"car\" and any of \"location\", \"velocity\", \"rotation\", \"boost\": sets the car's; a "
              "location, velocity or rotation takes it off its path, to coast",
              {"car", "location", "velocity", "rotation", "boost"}),
        EventKind{EventType::Expect, "expect",
                  "any of the keys of an expect event: checked once its frame has played; one that fails fails the "
                  "run",
                  scenarioObject("expect event").keyNames},
    };
    // Pointers handed out by eventKindNamed point into this static vector, so they stay valid for
    // the rest of the program.
    return kinds;
}

// Returns a pointer rather than throwing, because an unknown type comes from a scenario file and
// the caller reports it, for instance with eventTypeList.
const EventKind* eventKindNamed(std::string_view type) {
    for (const EventKind& kind : eventKinds()) {
        if (kind.name == type) return &kind;
    }
    return nullptr;
}

std::string eventTypeList() {
    std::string list;
    // The separator goes only before the second and later names: the first kinds give "pickup,
    // replay, reset, ...", and an empty table would give "".
    for (const EventKind& kind : eventKinds()) list += (list.empty() ? "" : ", ") + kind.name;
    return list;
}

std::string scenarioKeyLine(const ScenarioKey& key) {
    // The name is left-aligned in a 20-column field after a two-space indent, so "name" becomes "
    // name" plus 16 spaces, then "a name no other car has (required)". A name longer than 20
    // characters is not cut and runs straight into its description.
    return fmt::format("  {:<20}{} ({})", key.name, key.holds, key.byDefault);
}

// Uses the same column as key lines, with no default part, since kind.holds already says which
// keys the event takes.
std::string eventKindLine(const EventKind& kind) { return fmt::format("  {:<20}{}", kind.name, kind.holds); }

// Lists the objects in table order, each with a heading and one line per key, then all event kinds
// after one heading. Every line ends in a newline.
std::string scenarioFormatText() {
    std::string text;
    for (const ScenarioObject& object : scenarioObjects()) {
        // For example "car keys (and their defaults):", followed by the car's key lines.
        text += fmt::format("{} keys (and their defaults):\n", object.name);
        for (const ScenarioKey& key : object.keys) text += scenarioKeyLine(key) + "\n";
    }
    // The event lines need no per-kind key list, because each kind's holds text already names its
    // keys.
    text += "An event, {\"t\", \"type\", ...}, by type:\n";
    for (const EventKind& kind : eventKinds()) text += eventKindLine(kind) + "\n";
    return text;
}

}  // namespace simhost
