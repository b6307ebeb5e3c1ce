/*
 * Turns a scenario's JSON text into a Scenario, refusing anything the scenario format does not
 * allow with a message at the JSON path of the fault. readScenario reads the file within the input
 * limits and hands the text to parseScenario, which parses it, checks the root object and reads
 * each top-level key through a reader for that kind (cars, camera, pads, ball, match, frame lists,
 * events). Every object is wrapped in a Fields, which checks its keys against the format's table
 * when it is made and gives typed, range-checked reads by key. The order of reads matters: cars
 * come before anything that names a car, the ball before events that need it, and duration and fps
 * before frame numbers and expect times. parseEvent reads a single event against a scenario
 * already read, and namedPlugins only gathers plugin paths, skipping what it cannot use.
 */
#include "scenario/scenario_reader.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <stdexcept>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/json_document.h"
#include "input/json_reader.h"
#include "scenario/scenario_format.h"

namespace simhost {

namespace {

using Reader = JsonReader<ScenarioError>;

// Builds the JSON path of an array element for messages, e.g. at("$.cars", 2) gives "$.cars[2]".
std::string at(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

// A number of `range`, refused otherwise.
double inRange(const Reader& r, const Json& value, const std::string& path, const NumberRange& range) {
    const double result = r.number(value, path);
    // Only the low end can be excluded; the high end admits its own value. With low 0 and
    // lowExcluded set, 0 is refused and 0.001 taken; with lowExcluded clear, 0 is taken.
    if (result < range.low || (range.lowExcluded && result == range.low) || result > range.high) {
        r.fail(path, "a number " + rangeText(range), value);
    }
    return result;
}

// One object of the file read through its entry in the format's table. The file's keys are held to
// the entry when it is made; the reader's when it asks for one, so that both name the same keys (a
// key the entry lacks is this reader's fault, not the file's).
class Fields {
public:
    // Delegates to the key-list constructor, which checks the object's keys, then keeps the entry
    // so that number(key) can find the key's range; a Fields made from a bare key list has no
    // entry.
    Fields(const Reader& r, const Json& value, std::string path, const ScenarioObject& object)
        : Fields(r, value, std::move(path), object.keyNames) {
        entry = &object;
    }
    // Checks the object and its keys at once through r.object, so a bad object is refused before
    // any key is read. value and keys are held by reference and must outlive this Fields; only the
    // path is copied.
    Fields(const Reader& r, const Json& value, std::string path, const std::vector<std::string_view>& keys)
        : r(r), value(value), place(std::move(path)), keys(keys) {
        r.object(value, place, keys);
    }

    // Only keys of the table may be asked: known throws logic_error for any other, so a misspelt
    // key in this reader surfaces as a program error rather than reading as absent.
    bool has(std::string_view key) const { return value.contains(known(key)); }
    // The value of a key the file gives (asked after `has`).
    const Json& operator[](std::string_view key) const { return value.at(known(key)); }
    // The value of a key the object must have; without it, `missing` is the refusal.
    const Json& needed(std::string_view key, std::string_view missing) const {
        // Reported at the object's path, since the key itself is absent and has no value to show.
        if (!has(key)) r.fail(place, missing);
        return (*this)[key];
    }
    const std::string& path() const { return place; }
    // A key's path extends the object's with a dot, e.g. "$.match" and "score" give
    // "$.match.score".
    std::string path(std::string_view key) const { return place + "." + std::string(key); }

    // A key's number, in the range its entry gives it.
    double number(std::string_view key) const { return inRange(r, (*this)[key], path(key), range(key)); }
    // Takes the range from the caller instead of the table; the only form of number usable on a
    // Fields made from a bare key list, which has no entry.
    double number(std::string_view key, const NumberRange& within) const {
        return inRange(r, (*this)[key], path(key), within);
    }
    std::string text(std::string_view key) const { return r.text((*this)[key], path(key)); }
    bool flag(std::string_view key) const { return r.flag((*this)[key], path(key)); }
    Vector vector3(std::string_view key) const { return r.vector3((*this)[key], path(key)); }
    Rotator rotator(std::string_view key) const { return r.rotator((*this)[key], path(key)); }
    // Refuses the key's present value; used where a check needs more than the Reader's typed
    // reads, such as a score array.
    [[noreturn]] void fail(std::string_view key, std::string_view expected) const {
        r.fail(path(key), expected, (*this)[key]);
    }

private:
    // Returns the table's own spelling as a std::string, the form that nlohmann's contains and at
    // are handed.
    std::string known(std::string_view key) const {
        for (const std::string_view k : keys) {
            if (k == key) return std::string(k);
        }
        throw std::logic_error(
            fmt::format("the scenario reader asks {} for \"{}\", a key its table lacks", place, key));
    }
    // A key found without a range falls through to the same logic_error, as does every key when
    // entry is null.
    const NumberRange& range(std::string_view key) const {
        if (entry != nullptr) {
            for (const ScenarioKey& each : entry->keys) {
                if (each.name == key && each.range) return *each.range;
            }
        }
        throw std::logic_error(fmt::format("the scenario table gives {} no range for \"{}\"", place, key));
    }

    // The reader whose fail reports the file's faults.
    const Reader& r;
    const Json& value;
    std::string place;
    // The table's list itself, not a copy.
    const std::vector<std::string_view>& keys;
    // Null unless this Fields was made from a ScenarioObject.
    const ScenarioObject* entry = nullptr;
};

// Boost amounts read through here share boostRange, whatever the table gives the key, and are
// narrowed to float.
float boostAmount(const Fields& fields, std::string_view key) {
    return static_cast<float>(fields.number(key, boostRange));
}

// Each point no faster from the one before than a path may move anything.
void boundedSpeed(const Reader& r, const std::vector<PathPoint>& points, const Json& value, const std::string& path) {
    // Starts at 1 so each point is compared with the one before; a one-point path passes with no
    // check.
    for (std::size_t p = 1; p < points.size(); ++p) {
        const Vector a = points[p - 1].location;
        const Vector b = points[p].location;
        // Differences are taken in double, so the distance is computed wider than the coordinates.
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        const double dz = static_cast<double>(b.Z) - a.Z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double dt = points[p].t - points[p - 1].t;
        // Compares the distance with the travel allowed in the time between points: points 0.5 s
        // apart may be at most maxPathSpeed × 0.5 units apart. Equal times allow no travel, so two
        // points at one time must share a location.
        if (distance > maxPathSpeed * dt) {
            r.fail(at(path, p) + ".location",
                   fmt::format("a point at most {:g} units a second from the one before (it is {:g} units away "
                               "in {:g} s)",
                               maxPathSpeed, distance, dt),
                   value[p]["location"]);
        }
    }
}

int teamNumber(const Reader& r, const Json& value, const std::string& path) {
    // Only a JSON integer of 0 or 1 passes; 1.0 or "1" is refused, and the check runs before
    // get<int> so large values are never narrowed.
    if (!value.is_number_integer() || (value.get<long long>() != 0 && value.get<long long>() != 1)) {
        r.fail(path, "a team: 0 (blue) or 1 (orange)", value);
    }
    return value.get<int>();
}

// The array at `path` read element by element, each an object of the scenario object `kind`:
// `read(its fields, its index, the elements read before it)`.
template <typename T, typename Read>
std::vector<T> readObjects(const Reader& r, const Json& value, const std::string& path, std::string_view kind,
                           Read read) {
    // r.array yields the array to walk for the value at path.
    const Json& elements = r.array(value, path);
    // One table entry serves every element; each Fields made from it checks that element's keys
    // before read sees it.
    const ScenarioObject& object = scenarioObject(kind);
    std::vector<T> result;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        // result is passed as it stands, so read sees only the elements before i; this is how
        // earlier times or names are compared.
        result.push_back(read(Fields(r, elements[i], at(path, i), object), i, result));
    }
    return result;
}

// Points of a car's or the ball's path; a car's (`extras`) may carry a rotation and a boost amount.
std::vector<PathPoint> readPath(const Reader& r, const Json& value, const std::string& path, bool extras) {
    // A path must have a point; this is checked before the elements so the refusal names the whole
    // array.
    if (r.array(value, path).empty()) r.fail(path, "at least one point", value);
    const auto point = [&](const Fields& point, std::size_t p, const std::vector<PathPoint>& before) {
        if (!point.has("t") || !point.has("location"))
            r.fail(point.path(), "a path point needs \"t\" and \"location\"");
        const double t = point.number("t");
        // The first point's time is held against 0.0, later ones against the point before, through
        // r.rising with the index p for its message.
        r.rising(t, before.empty() ? 0.0 : before.back().t, p, "point", point.path("t"), point["t"]);
        PathPoint read{t, point.vector3("location"), {}, {}};
        // A ball path keeps only time and location.
        if (!extras) return read;
        if (point.has("rotation")) read.rotation = point.rotator("rotation");
        if (point.has("boost")) read.boost = boostAmount(point, "boost");
        if (point.has("velocity")) read.velocity = point.vector3("velocity");
        return read;
    };
    // The entry's name decides which keys a point may carry, so a ball point is checked by its own
    // table.
    std::vector<PathPoint> points =
        readObjects<PathPoint>(r, value, path, extras ? "path point" : "ball path point", point);
    // Runs after every point is read, so a time fault is reported before a speed fault.
    boundedSpeed(r, points, value, path);
    return points;
}

// What a car's driver holds from each point on; a key a point leaves out keeps the point before's value.
std::vector<ControlPoint> readControls(const Reader& r, const Json& value, const std::string& path) {
    const auto point = [&](const Fields& point, std::size_t p, const std::vector<ControlPoint>& before) {
        if (!point.has("t")) r.fail(point.path(), "a control point needs \"t\"");
        // Starts from a copy of the previous point's input, so omitted keys carry over: throttle 1
        // at t=0 then steer -0.5 at t=1 gives throttle 1 and steer -0.5 from t=1. The first point
        // starts from a default ControllerInput.
        ControlPoint read{point.number("t"), before.empty() ? ControllerInput{} : before.back().input};
        r.rising(read.t, before.empty() ? 0.0 : before.back().t, p, "point", point.path("t"), point["t"]);
        ControllerInput& input = read.input;
        // Axes take their ranges from the control point's table entry through number(key), then
        // narrow to float.
        for (const auto& [key, axis] :
             {std::pair{"throttle", &input.Throttle}, std::pair{"steer", &input.Steer},
              std::pair{"pitch", &input.Pitch}, std::pair{"yaw", &input.Yaw}, std::pair{"roll", &input.Roll}}) {
            if (point.has(key)) *axis = static_cast<float>(point.number(key));
        }
        // Buttons are JSON booleans read by flag.
        for (const auto& [key, button] : {std::pair{"jump", &input.Jump}, std::pair{"boost", &input.ActivateBoost},
                                          std::pair{"handbrake", &input.Handbrake}}) {
            if (point.has(key)) *button = point.flag(key);
        }
        return read;
    };
    return readObjects<ControlPoint>(r, value, path, "control point", point);
}

std::vector<CarScript> readCars(const Reader& r, const Json& value, const std::string& path) {
    return readObjects<CarScript>(
        r, value, path, "car", [&](const Fields& car, std::size_t, const std::vector<CarScript>& cars) {
            if (!car.has("name")) r.fail(car.path(), "a car needs a \"name\"");
            // Equal answers mean both keys or neither, and either is refused.
            if (car.has("path") == car.has("controls")) {
                r.fail(car.path(), "a car needs exactly one of \"path\" and \"controls\"");
            }
            CarScript script;
            script.name = car.text("name");
            // Names are compared with every car read before, so the later car of a duplicate pair
            // is the one refused.
            for (const CarScript& other : cars) {
                if (other.name == script.name) car.fail("name", "a name no other car has");
            }
            if (car.has("team")) script.team = teamNumber(r, car["team"], car.path("team"));
            if (car.has("boost")) script.boost = boostAmount(car, "boost");
            if (car.has("controls")) {
                // after_write belongs to path cars only, so a controlled car giving it is refused
                // before its location or controls are read.
                if (car.has("after_write")) {
                    r.fail(car.path("after_write"), "a key of a car on a path, not of one with controls");
                }
                script.controlled = true;
                // needed refuses the car when location is missing; its returned value is unused,
                // as the next line reads the key with its type check.
                car.needed("location", "a car with controls needs a \"location\"");
                script.start = car.vector3("location");
                if (car.has("rotation")) script.startRotation = car.rotator("rotation");
                if (car.has("velocity")) script.startVelocity = car.vector3("velocity");
                if (car.has("kickoff_spot")) {
                    const Json& spot = car["kickoff_spot"];
                    // The spot must index kickoffSpotPlaces, from 0 to one less than its size; the
                    // bounds are checked as long long before get<int> narrows it.
                    const std::size_t spots = std::size(kickoffSpotPlaces);
                    if (!spot.is_number_integer() || spot.get<long long>() < 0 ||
                        spot.get<long long>() >= static_cast<long long>(spots)) {
                        car.fail("kickoff_spot",
                                 fmt::format("a spot of its team: a whole number from 0 to {}", spots - 1));
                    }
                    script.kickoffSpot = spot.get<int>();
                }
                script.controls = readControls(r, car["controls"], car.path("controls"));
                // A controlled car returns here with no path.
                return script;
            }
            // Keys only a controlled car uses are refused on a path car, so no given value goes
            // unread.
            for (const char* controlsOnly : {"location", "rotation", "velocity", "kickoff_spot"}) {
                if (car.has(controlsOnly))
                    r.fail(car.path(controlsOnly), "a key of a car with controls, not of one on a path");
            }
            script.path = readPath(r, car["path"], car.path("path"), true);
            // Set when any point gives a velocity; a path with none gives false.
            script.pointVelocities = std::any_of(script.path.begin(), script.path.end(),
                                                 [](const PathPoint& point) { return point.velocity.has_value(); });
            if (car.has("after_write")) {
                const std::string after = car.text("after_write");
                // resumesAfterWrite is set only when after_write is given; otherwise it keeps
                // CarScript's default.
                if (after != "coast" && after != "resume") car.fail("after_write", "\"coast\" or \"resume\"");
                script.resumesAfterWrite = after == "resume";
            }
            return script;
        });
}

BallScript readBall(const Reader& r, const Json& value, const std::string& path) {
    BallScript ball;
    // A null ball means a match without one: nothing else is read, and parseScenario later refuses
    // ball events and expected balls for it.
    if (value.is_null()) {
        ball.present = false;
        return ball;
    }
    const Fields fields(r, value, path, scenarioObject("ball"));
    if (fields.has("path")) {
        // A path and a start state exclude each other; the refusal names the whole ball object.
        if (fields.has("location") || fields.has("velocity") || fields.has("angular_velocity")) {
            r.fail(path,
                   "either a \"path\" or a start state (\"location\", \"velocity\", \"angular_velocity\"), not both");
        }
        ball.path = readPath(r, fields["path"], fields.path("path"), false);
        return ball;
    }
    // Each start component is set only when given, so the others keep BallScript's defaults.
    if (fields.has("location")) ball.start.location = Vec3::of(fields.vector3("location"));
    if (fields.has("velocity")) ball.start.velocity = Vec3::of(fields.vector3("velocity"));
    if (fields.has("angular_velocity")) ball.start.spin = Vec3::of(fields.vector3("angular_velocity"));
    return ball;
}

MatchScript readMatch(const Reader& r, const Json& value, const std::string& path) {
    MatchScript match;
    const Fields fields(r, value, path, scenarioObject("match"));
    // Numbers here take their ranges from the match entry of the table.
    if (fields.has("seconds_remaining")) match.secondsRemaining = fields.number("seconds_remaining");
    if (fields.has("score")) {
        const Json& score = fields["score"];
        // Accepts whole goals from 0 to 1,000,000, checked as long long so the get<int> below
        // cannot overflow.
        const auto goals = [](const Json& v) {
            return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 1000000;
        };
        if (!score.is_array() || score.size() != 2 || !goals(score[0]) || !goals(score[1])) {
            fields.fail("score", "[blue, orange]: two whole numbers of goals from 0");
        }
        match.score[0] = score[0].get<int>();
        match.score[1] = score[1].get<int>();
    }
    if (fields.has("kickoff_delay")) match.kickoffDelay = fields.number("kickoff_delay");
    if (fields.has("kickoff_at_start")) match.kickoffAtStart = fields.flag("kickoff_at_start");
    return match;
}

// A module path as a scenario names it: relative paths are the scenario file's folder's, resolved
// as the system resolves them: through the folder's links first, then "..", so that a scenario
// reached through a linked folder finds what the system finds beside the real one.
std::filesystem::path pluginBeside(const std::filesystem::path& scenario, const std::filesystem::path& module) {
    // An absolute module path is used as given, whatever the scenario's folder.
    if (module.is_absolute()) return module;
    const std::filesystem::path folder = scenario.parent_path();
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(folder, error);
    // Both calls share one error_code; weakly_canonical resolves links in the part of the path
    // that exists. With the scenario at links/s.json, links a link to /data/real, and module
    // ../m.so, the result is /data/real/../m.so, which the system opens as /data/m.so.
    const std::filesystem::path real = std::filesystem::weakly_canonical(given, error);
    // A folder reached through no link is named as the file named it.
    return !error && real != given.lexically_normal() ? real / module : folder / module;
}

// The name of a car the scenario has, for the keys that name one.
std::string knownCar(const Reader& r, const Json& value, const std::string& path, const std::vector<CarScript>& cars) {
    // The value's type is checked by r.text before the search.
    std::string name = r.text(value, path);
    bool known = false;
    // A linear search over every car; with no cars, every name is refused.
    for (const CarScript& car : cars) known = known || car.name == name;
    if (!known) r.fail(path, "the name of a car in \"cars\"", value);
    return name;
}
// For a key of an object, reporting at that key's path.
std::string knownCar(const Reader& r, const Fields& fields, std::string_view key, const std::vector<CarScript>& cars) {
    return knownCar(r, fields[key], fields.path(key), cars);
}

std::variant<std::vector<CameraKeyframe>, FollowCamera> readCamera(const Reader& r, const Json& value,
                                                                   const std::string& path,
                                                                   const std::vector<CarScript>& cars) {
    // An object means a follow camera, an array means keyframes; anything else is refused.
    if (value.is_object()) {
        const Fields fields(r, value, path, scenarioObject("follow camera"));
        FollowCamera follow;
        // needed refuses a missing follow; knownCar then checks it names a car, which is why cars
        // are read before the camera.
        fields.needed("follow", "a follow camera needs \"follow\": a car name");
        follow.car = knownCar(r, fields, "follow", cars);
        if (fields.has("distance")) follow.distance = fields.number("distance");
        if (fields.has("height")) follow.height = fields.number("height");
        if (fields.has("fov")) follow.fov = static_cast<float>(fields.number("fov"));
        return follow;
    }
    if (!value.is_array()) r.fail(path, "an array of keyframes or a {\"follow\": car} object", value);
    const auto keyframeAt = [&](const Fields& frame, std::size_t i, const std::vector<CameraKeyframe>& frames) {
        if (!frame.has("t") || !frame.has("location")) r.fail(frame.path(), "a keyframe needs \"t\" and \"location\"");
        // Equal answers mean both or neither, and either is refused.
        if (frame.has("rotation") == frame.has("look_at")) {
            r.fail(frame.path(), "a keyframe needs exactly one of \"rotation\" and \"look_at\"");
        }
        CameraKeyframe keyframe;
        keyframe.t = frame.number("t");
        // Keyframe times rise from 0.0 as path times do.
        r.rising(keyframe.t, frames.empty() ? 0.0 : frames.back().t, i, "keyframe", frame.path("t"), frame["t"]);
        keyframe.location = frame.vector3("location");
        // look_at is turned into a rotation by aimAt from the keyframe's location, so a keyframe
        // always holds a rotation.
        keyframe.rotation =
            frame.has("rotation") ? frame.rotator("rotation") : aimAt(keyframe.location, frame.vector3("look_at"));
        if (frame.has("fov")) keyframe.fov = static_cast<float>(frame.number("fov"));
        return keyframe;
    };
    return readObjects<CameraKeyframe>(r, value, path, "camera keyframe", keyframeAt);
}

std::vector<PadScript> readPads(const Reader& r, const Json& value, const std::string& path) {
    // The only string accepted is "standard", which copies every pad standardPads gives.
    if (value.is_string()) {
        if (value.get<std::string>() != "standard") r.fail(path, "\"standard\" or a list of pads", value);
        std::vector<PadScript> pads;
        for (const Pad& pad : standardPads())
            pads.push_back(PadScript{pad.location(), pad.radius(), pad.respawnSeconds(), pad.boostAmount()});
        return pads;
    }
    return readObjects<PadScript>(r, value, path, "pad",
                                  [&](const Fields& entry, std::size_t, const std::vector<PadScript>&) {
                                      // Only location is required; radius, respawn and boost keep
                                      // PadScript's defaults when absent.
                                      entry.needed("location", "a pad needs a \"location\"");
                                      PadScript pad{entry.vector3("location")};
                                      if (entry.has("radius")) pad.radius = static_cast<float>(entry.number("radius"));
                                      if (entry.has("respawn"))
                                          pad.respawn = static_cast<float>(entry.number("respawn"));
                                      if (entry.has("boost")) pad.boost = boostAmount(entry, "boost");
                                      return pad;
                                  });
}

// A point on the screen, [x, y].
Vector2F screenPoint(const Reader& r, const Json& value, const std::string& path) {
    // Exactly two elements, each then held to ±1e9 before the cast to float.
    if (!value.is_array() || value.size() != 2) r.fail(path, "an array of two numbers [x, y]", value);
    const auto coordinate = [&](std::size_t i) {
        const std::string place = at(path, i);
        return static_cast<float>(inRange(r, value[i], place, NumberRange{-1e9, 1e9}));
    };
    return Vector2F{coordinate(0), coordinate(1)};
}

// Frame numbers, rising, each one of the scenario's `frames`.
std::vector<std::size_t> readFrameList(const Reader& r, const Json& value, const std::string& path,
                                       std::size_t frames) {
    const Json& list = r.array(value, path);
    // An empty list is refused at the list's own path.
    if (list.empty()) r.fail(path, "at least one frame number: with none, --expect would hold nothing", value);
    std::vector<std::size_t> chosen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Json& frame = list[i];
        // Only a non-negative JSON integer below frames passes: with 121 frames, 0 to 120 pass and
        // 121 or -1 is refused.
        if (!frame.is_number_unsigned() || frame.get<unsigned long long>() >= frames) {
            r.fail(at(path, i), fmt::format("a frame number from 0 to {}", frames - 1), frame);
        }
        const auto k = static_cast<std::size_t>(frame.get<unsigned long long>());
        // Strictly rising: [0, 60, 120] passes, while [60, 60] is refused at index 1.
        if (!chosen.empty() && k <= chosen.back()) r.fail(at(path, i), "a frame after the one before", frame);
        chosen.push_back(k);
    }
    return chosen;
}

// The parts of an expect event; at least one.
Expectation readExpectation(const Reader& r, const Json& event, const std::string& path,
                            const std::vector<CarScript>& cars, std::string& car) {
    // The event's object is read again against the expect event entry, whose ranges number(key)
    // needs.
    const Fields fields(r, event, path, scenarioObject("expect event"));
    Expectation expected;
    if (fields.has("message")) expected.message = fields.text("message");
    if (fields.has("console")) {
        expected.console = fields.text("console");
        try {
            // The pattern is compiled only to check it; a bad one is refused with the library's
            // own message.
            const std::regex check(*expected.console);
        } catch (const std::regex_error& error) {
            fields.fail("console", fmt::format("a regular expression ({})", error.what()));
        }
    }
    if (fields.has("draw")) {
        const Fields draw(r, fields["draw"], fields.path("draw"), scenarioObject("expected draw"));
        draw.needed("text", "an expected draw needs \"text\"");
        ExpectedDraw text;
        text.text = draw.text("text");
        if (draw.has("near")) text.around = screenPoint(r, draw["near"], draw.path("near"));
        if (draw.has("within")) {
            text.within = static_cast<float>(draw.number("within"));
            // within without near is refused, after the within value's own range check.
            if (!text.around) r.fail(draw.path(), "\"within\" needs \"near\", the pixel it is measured from");
        }
        expected.draw = std::move(text);
    }
    if (fields.has("ball")) {
        const Fields ball(r, fields["ball"], fields.path("ball"), scenarioObject("expected ball"));
        ball.needed("location", "an expected ball needs \"location\"");
        ExpectedPlace place{ball.vector3("location")};
        if (ball.has("within")) place.within = static_cast<float>(ball.number("within"));
        expected.ball = place;
    }
    // The car name goes to the caller's string, which readEvent points at the event's car.
    if (fields.has("car")) car = knownCar(r, fields, "car", cars);
    if (fields.has("location")) expected.carPlace = ExpectedPlace{fields.vector3("location")};
    // within without location is refused, but only after within's own range is checked.
    if (fields.has("within")) {
        const auto within = static_cast<float>(fields.number("within"));
        if (!expected.carPlace) r.fail(path, "\"within\" needs \"location\", the place it is measured from");
        expected.carPlace->within = within;
    }
    if (fields.has("boost")) expected.carBoost = static_cast<float>(fields.number("boost"));
    // location and boost describe a car, so they need car; car alone asks nothing, so it needs one
    // of them.
    if (car.empty() && (expected.carPlace || expected.carBoost)) {
        r.fail(path, "\"location\" and \"boost\" need \"car\", the car they are of");
    }
    if (!car.empty() && !expected.carPlace && !expected.carBoost) {
        r.fail(path, "an expect event with \"car\" needs \"location\" or \"boost\"");
    }
    if (fields.has("score")) {
        const Json& score = fields["score"];
        // Requires non-negative integers up to 1,000,000 before get<int> narrows them.
        if (!score.is_array() || score.size() != 2 || !score[0].is_number_unsigned() ||
            !score[1].is_number_unsigned() || score[0].get<unsigned long long>() > 1000000 ||
            score[1].get<unsigned long long>() > 1000000) {
            fields.fail("score", "[blue, orange] in whole goals from 0 to 1000000");
        }
        expected.score = std::array<int, 2>{score[0].get<int>(), score[1].get<int>()};
    }
    if (fields.has("hook")) expected.hook = fields.text("hook");
    // A message alone does not count as a part.
    if (!expected.console && !expected.draw && !expected.ball && car.empty() && !expected.score && !expected.hook) {
        r.fail(path,
               "an expect event needs at least one of \"console\", \"draw\", \"ball\", \"car\", \"score\" "
               "and \"hook\"");
    }
    return expected;
}

ScenarioEvent readEvent(const Reader& r, const Json& event, const std::string& path,
                        const std::vector<CarScript>& cars) {
    // The object and its t and type are checked by hand, before any Fields, because the type
    // decides which keys the event may have.
    if (!event.is_object()) r.fail(path, "an object", event);
    if (!event.contains("t") || !event.contains("type")) r.fail(path, "an event needs \"t\" and \"type\"");
    // Its time and type come first: the type says which keys it may have.
    ScenarioEvent result;
    // Every event's time is held to timeRange, read before the type.
    result.t = inRange(r, event["t"], path + ".t", timeRange);
    const std::string type = r.text(event["type"], path + ".type");
    const EventKind* kind = eventKindNamed(type);
    // An unknown type is refused with the list of known ones.
    if (kind == nullptr) r.fail(path + ".type", "one of " + eventTypeList(), event["type"]);
    // Made from the kind's key list alone, so it has no entry: number(key) without a range would
    // throw logic_error, and each number read below passes its own range.
    const Fields fields(r, event, path, kind->keyNames);
    result.type = kind->type;
    switch (kind->type) {
        case EventType::Pickup:
            // Exactly one of car and location names what picks up.
            if (fields.has("car") == fields.has("location")) {
                r.fail(path, "a pickup needs exactly one of \"car\" and \"location\"");
            }
            if (fields.has("car")) {
                result.car = knownCar(r, fields, "car", cars);
            } else {
                result.location = fields.vector3("location");
            }
            break;
        // Replay and Reset carry only their time and type.
        case EventType::Replay:
        case EventType::Reset:
            break;
        case EventType::Hook:
            fields.needed("name", "a hook event needs \"name\": a function name");
            result.functionName = fields.text("name");
            break;
        case EventType::Console:
            fields.needed("command", "a console event needs \"command\"");
            result.command = fields.text("command");
            break;
        case EventType::GameState:
            fields.needed("present", "a game_state event needs \"present\": true or false");
            result.present = fields.flag("present");
            break;
        case EventType::Goal:
            // needed both refuses a missing team and returns its value for teamNumber.
            result.team =
                teamNumber(r, fields.needed("team", "a goal event needs \"team\": 0 or 1"), fields.path("team"));
            if (fields.has("car")) result.car = knownCar(r, fields, "car", cars);
            break;
        case EventType::Boost:
            if (!fields.has("car") || !fields.has("amount")) r.fail(path, "a boost event needs \"car\" and \"amount\"");
            result.car = knownCar(r, fields, "car", cars);
            result.amount = boostAmount(fields, "amount");
            break;
        case EventType::BallState:
        case EventType::CarState: {
            // Ball and car events share one reading; rotation and boost are read only for a car,
            // angular_velocity only for the ball.
            const bool car = kind->type == EventType::CarState;
            if (car) {
                fields.needed("car", "a car event needs \"car\"");
                result.car = knownCar(r, fields, "car", cars);
            }
            if (fields.has("location")) result.location = fields.vector3("location");
            if (fields.has("velocity")) result.velocity = fields.vector3("velocity");
            if (!car && fields.has("angular_velocity")) result.spin = fields.vector3("angular_velocity");
            if (car && fields.has("rotation")) result.rotation = fields.rotator("rotation");
            if (car && fields.has("boost")) result.boost = boostAmount(fields, "boost");
            // An event that sets nothing is refused, with the keys its kind could have given.
            if (!result.location && !result.velocity && !result.spin && !result.rotation && !result.boost) {
                r.fail(path,
                       car ? "a car event needs at least one of \"location\", \"velocity\", \"rotation\" and \"boost\""
                           : "a ball event needs at least one of \"location\", \"velocity\" and \"angular_velocity\"");
            }
            break;
        }
        case EventType::Expect:
            // readExpectation writes the event's car through its last argument.
            result.expectation = readExpectation(r, event, path, cars, result.car);
            break;
    }
    return result;
}

// The text as JSON, within the input limits; refused as a scenario is.
Json scenarioDocument(const std::string& text, const std::filesystem::path& file) {
    // parseJsonDocument's InputError becomes a ScenarioError with the same message, so callers
    // meet one error type for every refusal.
    try {
        return parseJsonDocument(text, file);
    } catch (const InputError& error) {
        throw ScenarioError(error.what());
    }
}

}  // namespace

// Frames run from time 0 to the last whole frame within duration, inclusive: duration 2 at 60 fps
// gives floor(120)+1 = 121 frames, and 1.01 s at 60 fps gives floor(60.6)+1 = 61.
std::size_t Scenario::frameCount() const { return static_cast<std::size_t>(std::floor(duration * fps)) + 1; }

// Keys are read in a fixed order: cars before camera, local_car and events, which name cars; ball
// before events, which check it; duration and fps before expect_frames and events, which need
// frameCount.
Scenario parseScenario(const std::string& text, const std::filesystem::path& file) {
    const Json document = scenarioDocument(text, file);
    const Reader r(file);
    // The root object is checked against the scenario entry; its path "$" begins every message
    // path below.
    const Fields fields(r, document, "$", scenarioObject("scenario"));
    Scenario scenario;
    scenario.file = file;
    fields.needed("duration", "a scenario needs \"duration\": the seconds to simulate");
    scenario.duration = fields.number("duration");
    // Without fps, Scenario's default frame rate stands.
    if (fields.has("fps")) scenario.fps = fields.number("fps");
    // Caps the frame count near 1e8 so frameCount stays bounded; 10 s at 120 fps is 1200 frames.
    if (scenario.duration * scenario.fps > 1e8) fields.fail("duration", "at most 100,000,000 frames");
    if (fields.has("clock_start")) scenario.clockStart = fields.number("clock_start");
    if (fields.has("screen")) {
        const Json& screen = fields["screen"];
        // Whole pixels from 1 to 16384 on each side, checked as long long before get<int>.
        if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
            !screen[1].is_number_integer() || screen[0].get<long long>() < 1 || screen[1].get<long long>() < 1 ||
            screen[0].get<long long>() > 16384 || screen[1].get<long long>() > 16384) {
            fields.fail("screen", "[width, height] in whole pixels from 1 to 16384");
        }
        scenario.screen = ScreenSize{screen[0].get<int>(), screen[1].get<int>()};
    }
    if (fields.has("plugin")) {
        const Json& plugin = fields["plugin"];
        // Each path must be non-empty text and is resolved beside the scenario file by
        // pluginBeside.
        const auto resolved = [&](const Json& value, const std::string& where) {
            const std::filesystem::path path = r.text(value, where);
            if (path.empty()) r.fail(where, "a module path", value);
            return pluginBeside(file, path);
        };
        if (plugin.is_array()) {
            // An empty list is refused; a single string is taken as a list of one.
            if (plugin.empty()) fields.fail("plugin", "a module path or a list of at least one");
            for (std::size_t i = 0; i < plugin.size(); ++i)
                scenario.plugins.push_back(resolved(plugin[i], at(fields.path("plugin"), i)));
        } else {
            scenario.plugins.push_back(resolved(plugin, fields.path("plugin")));
        }
    }
    if (fields.has("cvars")) {
        const Json& cvars = fields["cvars"];
        if (!cvars.is_object()) fields.fail("cvars", "an object of variable names to text values");
        // Each value must be text; the full name is stored, and echoed with 40 shapes only the
        // name shown in the message path.
        for (const auto& [name, value] : cvars.items()) {
            scenario.cvars.emplace_back(name, r.text(value, fields.path("cvars") + "." + echoed(name, 40)));
        }
    }
    if (fields.has("cars")) scenario.cars = readCars(r, fields["cars"], fields.path("cars"));
    if (fields.has("camera")) scenario.camera = readCamera(r, fields["camera"], fields.path("camera"), scenario.cars);
    if (fields.has("pads")) scenario.pads = readPads(r, fields["pads"], fields.path("pads"));
    if (fields.has("ball")) scenario.ball = readBall(r, fields["ball"], fields.path("ball"));
    if (fields.has("local_car")) scenario.localCar = knownCar(r, fields, "local_car", scenario.cars);
    if (fields.has("match")) scenario.match = readMatch(r, fields["match"], fields.path("match"));
    if (fields.has("auto_pickups")) scenario.autoPickups = fields.flag("auto_pickups");
    if (fields.has("expect_frames")) {
        scenario.expectFrames =
            readFrameList(r, fields["expect_frames"], fields.path("expect_frames"), scenario.frameCount());
    }
    if (fields.has("events")) {
        // Events are read in order, each against the cars read above.
        const Json& events = r.array(fields["events"], fields.path("events"));
        for (std::size_t i = 0; i < events.size(); ++i) {
            const std::string eventPath = at(fields.path("events"), i);
            scenario.events.push_back(readEvent(r, events[i], eventPath, scenario.cars));
            const ScenarioEvent& read = scenario.events.back();
            // A match without a ball takes neither ball events nor expected balls.
            if (read.type == EventType::BallState && !scenario.ball.present) {
                r.fail(eventPath, "no ball event in a match without a ball (\"ball\" is null)");
            }
            if (read.expectation.ball && !scenario.ball.present) {
                r.fail(eventPath + ".ball", "no expected ball in a match without a ball (\"ball\" is null)");
            }
            // One never checked would pass unseen.
            const double lastFrame = scenario.frameTime(scenario.frameCount() - 1);
            // An expect event later than the last frame's time is refused, since no frame would
            // check it.
            if (read.type == EventType::Expect && read.t > lastFrame) {
                r.fail(eventPath + ".t", fmt::format("a time at or before the last frame's, {:g} s", lastFrame),
                       events[i]["t"]);
            }
        }
    }
    return scenario;
}

ScenarioEvent parseEvent(const std::string& text, const Scenario& scenario, const std::filesystem::path& source) {
    // Reads one event given as its own document, to be fired at once, against a scenario already
    // read.
    Json event = scenarioDocument(text, source);
    const Reader r(source);
    // A given t is refused; t is then set to 0 so readEvent's required t and its range check pass.
    if (event.is_object() && event.contains("t")) {
        r.fail("$.t", "no time: a fired event fires at once", event["t"]);
    }
    // Only objects are given a t; anything else reaches readEvent, which refuses it as not an
    // object.
    if (event.is_object()) event["t"] = 0;
    ScenarioEvent read = readEvent(r, event, "$", scenario.cars);
    // Of parseScenario's per-event checks, only the ball-event one is repeated here.
    if (read.type == EventType::BallState && !scenario.ball.present) {
        r.fail("$", "no ball event in a match without a ball (\"ball\" is null)");
    }
    return read;
}

// Lists the plugins a scenario file names without reading the rest of it: non-string or empty
// entries are skipped, not refused.
std::vector<std::filesystem::path> namedPlugins(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> plugins;
    try {
        const Json document = parseJsonDocument(readBoundedFile(file), file);
        if (!document.is_object() || !document.contains("plugin")) return plugins;
        const Json& plugin = document["plugin"];
        const auto add = [&](const Json& value) {
            if (!value.is_string() || value.get<std::string>().empty()) return;
            const std::filesystem::path path = value.get<std::string>();
            plugins.push_back(pluginBeside(file, path));
        };
        if (plugin.is_array()) {
            for (const Json& each : plugin) add(each);
        } else {
            add(plugin);
        }
    } catch (const InputError&) {
        plugins.clear();
    }
    return plugins;
}

Scenario readScenario(const std::filesystem::path& file) {
    std::string text;
    try {
        // The file is read within the input limits, and its InputError becomes a ScenarioError as
        // in scenarioDocument.
        text = readBoundedFile(file);
    } catch (const InputError& error) {
        throw ScenarioError(error.what());
    }
    return parseScenario(text, file);
}

}  // namespace simhost
