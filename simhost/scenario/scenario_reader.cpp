#include "scenario/scenario_reader.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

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

std::string at(const std::string& path, const char* key) { return path + "." + key; }
std::string at(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

// A number of the range the format's table gives its key.
double inRange(const Reader& r, const Json& value, const std::string& path, const NumberRange& range) {
    const double result = r.number(value, path);
    if (result < range.low || (range.lowExcluded && result == range.low) || result > range.high) {
        r.fail(path, "a number " + rangeText(range), value);
    }
    return result;
}

float boostAmount(const Reader& r, const Json& value, const std::string& path) {
    return static_cast<float>(inRange(r, value, path, boostRange));
}

// Each point no faster from the one before than a path may move anything.
void boundedSpeed(const Reader& r, const std::vector<PathPoint>& points, const Json& value, const std::string& path) {
    for (std::size_t p = 1; p < points.size(); ++p) {
        const Vector a = points[p - 1].location;
        const Vector b = points[p].location;
        const double dx = static_cast<double>(b.X) - a.X;
        const double dy = static_cast<double>(b.Y) - a.Y;
        const double dz = static_cast<double>(b.Z) - a.Z;
        const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double dt = points[p].t - points[p - 1].t;
        if (distance > maxPathSpeed * dt) {
            r.fail(at(at(path, p), "location"),
                   fmt::format("a point at most {:g} units a second from the one before (it is {:g} units away "
                               "in {:g} s)",
                               maxPathSpeed, distance, dt),
                   value[p]["location"]);
        }
    }
}

int teamNumber(const Reader& r, const Json& value, const std::string& path) {
    if (!value.is_number_integer() || (value.get<long long>() != 0 && value.get<long long>() != 1)) {
        r.fail(path, "a team: 0 (blue) or 1 (orange)", value);
    }
    return value.get<int>();
}

// The array at `path` read element by element, each checked first to be an object with the keys of
// the scenario object `kind`: `read(element, its path, its index, the elements read before it)`.
template <typename T, typename Read>
std::vector<T> readObjects(const Reader& r, const Json& value, const std::string& path, std::string_view kind,
                           Read read) {
    const Json& elements = r.array(value, path);
    const std::vector<std::string_view>& keys = scenarioObject(kind).keyNames;
    std::vector<T> result;
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const std::string elementPath = at(path, i);
        r.object(elements[i], elementPath, keys);
        result.push_back(read(elements[i], elementPath, i, result));
    }
    return result;
}

// Points of a car's or the ball's path; a car's (`extras`) may carry a rotation and a boost amount.
std::vector<PathPoint> readPath(const Reader& r, const Json& value, const std::string& path, bool extras) {
    if (r.array(value, path).empty()) r.fail(path, "at least one point", value);
    const auto point = [&](const Json& point, const std::string& pointPath, std::size_t p,
                           const std::vector<PathPoint>& before) {
        if (!point.contains("t") || !point.contains("location")) {
            r.fail(pointPath, "a path point needs \"t\" and \"location\"");
        }
        const double t = inRange(r, point["t"], at(pointPath, "t"), timeRange);
        r.rising(t, before.empty() ? 0.0 : before.back().t, p, "point", at(pointPath, "t"), point["t"]);
        PathPoint read{t, r.vector3(point["location"], at(pointPath, "location")), {}, {}};
        if (point.contains("rotation")) read.rotation = r.rotator(point["rotation"], at(pointPath, "rotation"));
        if (point.contains("boost")) read.boost = boostAmount(r, point["boost"], at(pointPath, "boost"));
        if (point.contains("velocity")) read.velocity = r.vector3(point["velocity"], at(pointPath, "velocity"));
        return read;
    };
    std::vector<PathPoint> points =
        readObjects<PathPoint>(r, value, path, extras ? "path point" : "ball path point", point);
    boundedSpeed(r, points, value, path);
    return points;
}

std::vector<CarScript> readCars(const Reader& r, const Json& value, const std::string& path) {
    return readObjects<CarScript>(
        r, value, path, "car",
        [&](const Json& car, const std::string& carPath, std::size_t, const std::vector<CarScript>& cars) {
            if (!car.contains("name")) r.fail(carPath, "a car needs a \"name\"");
            if (!car.contains("path")) r.fail(carPath, "a car needs a \"path\"");
            CarScript script;
            script.name = r.text(car["name"], at(carPath, "name"));
            for (const CarScript& other : cars) {
                if (other.name == script.name) r.fail(at(carPath, "name"), "a name no other car has", car["name"]);
            }
            if (car.contains("team")) script.team = teamNumber(r, car["team"], at(carPath, "team"));
            if (car.contains("boost")) script.boost = boostAmount(r, car["boost"], at(carPath, "boost"));
            script.path = readPath(r, car["path"], at(carPath, "path"), true);
            script.pointVelocities = std::any_of(script.path.begin(), script.path.end(),
                                                 [](const PathPoint& point) { return point.velocity.has_value(); });
            if (car.contains("after_write")) {
                const std::string after = r.text(car["after_write"], at(carPath, "after_write"));
                if (after != "coast" && after != "resume") {
                    r.fail(at(carPath, "after_write"), "\"coast\" or \"resume\"", car["after_write"]);
                }
                script.resumesAfterWrite = after == "resume";
            }
            return script;
        });
}

BallScript readBall(const Reader& r, const Json& value, const std::string& path) {
    BallScript ball;
    if (value.is_null()) {
        ball.present = false;
        return ball;
    }
    r.object(value, path, scenarioObject("ball").keyNames);
    if (value.contains("path")) {
        if (value.contains("location") || value.contains("velocity") || value.contains("angular_velocity")) {
            r.fail(path,
                   "either a \"path\" or a start state (\"location\", \"velocity\", \"angular_velocity\"), not both");
        }
        ball.path = readPath(r, value["path"], at(path, "path"), false);
        return ball;
    }
    if (value.contains("location")) ball.start.location = Vec3::of(r.vector3(value["location"], at(path, "location")));
    if (value.contains("velocity")) ball.start.velocity = Vec3::of(r.vector3(value["velocity"], at(path, "velocity")));
    if (value.contains("angular_velocity")) {
        ball.start.spin = Vec3::of(r.vector3(value["angular_velocity"], at(path, "angular_velocity")));
    }
    return ball;
}

MatchScript readMatch(const Reader& r, const Json& value, const std::string& path) {
    MatchScript match;
    r.object(value, path, scenarioObject("match").keyNames);
    if (value.contains("seconds_remaining")) {
        match.secondsRemaining = inRange(r, value["seconds_remaining"], at(path, "seconds_remaining"),
                                         numberRange("match", "seconds_remaining"));
    }
    if (value.contains("score")) {
        const Json& score = value["score"];
        const auto goals = [](const Json& v) {
            return v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 1000000;
        };
        if (!score.is_array() || score.size() != 2 || !goals(score[0]) || !goals(score[1])) {
            r.fail(at(path, "score"), "[blue, orange]: two whole numbers of goals from 0", score);
        }
        match.score[0] = score[0].get<int>();
        match.score[1] = score[1].get<int>();
    }
    if (value.contains("kickoff_delay")) {
        match.kickoffDelay =
            inRange(r, value["kickoff_delay"], at(path, "kickoff_delay"), numberRange("match", "kickoff_delay"));
    }
    return match;
}

// A module path as a scenario names it: relative paths are the scenario file's folder's, resolved
// as the system resolves them: through the folder's links first, then "..", so that a scenario
// reached through a linked folder finds what the system finds beside the real one.
std::filesystem::path pluginBeside(const std::filesystem::path& scenario, const std::filesystem::path& module) {
    if (module.is_absolute()) return module;
    const std::filesystem::path folder = scenario.parent_path();
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(folder, error);
    const std::filesystem::path real = std::filesystem::weakly_canonical(given, error);
    // A folder reached through no link is named as the file named it.
    return !error && real != given.lexically_normal() ? real / module : folder / module;
}

// The value of a key the object must have; without it, `missing` is the refusal.
const Json& needed(const Reader& r, const Json& object, const std::string& path, const char* key, const char* missing) {
    if (!object.contains(key)) r.fail(path, missing);
    return object[key];
}

// The name of a car the scenario has, for events that name one.
std::string knownCar(const Reader& r, const Json& value, const std::string& path, const std::vector<CarScript>& cars) {
    std::string name = r.text(value, path);
    bool known = false;
    for (const CarScript& car : cars) known = known || car.name == name;
    if (!known) r.fail(path, "the name of a car in \"cars\"", value);
    return name;
}

std::variant<std::vector<CameraKeyframe>, FollowCamera> readCamera(const Reader& r, const Json& value,
                                                                   const std::string& path,
                                                                   const std::vector<CarScript>& cars) {
    if (value.is_object()) {
        r.object(value, path, scenarioObject("follow camera").keyNames);
        if (!value.contains("follow")) r.fail(path, "a follow camera needs \"follow\": a car name");
        FollowCamera follow;
        follow.car = r.text(value["follow"], at(path, "follow"));
        bool known = false;
        for (const CarScript& car : cars) known = known || car.name == follow.car;
        if (!known) r.fail(at(path, "follow"), "the name of a car in \"cars\"", value["follow"]);
        if (value.contains("distance")) {
            follow.distance =
                inRange(r, value["distance"], at(path, "distance"), numberRange("follow camera", "distance"));
        }
        if (value.contains("height")) {
            follow.height = inRange(r, value["height"], at(path, "height"), numberRange("follow camera", "height"));
        }
        if (value.contains("fov")) follow.fov = static_cast<float>(inRange(r, value["fov"], at(path, "fov"), fovRange));
        return follow;
    }
    if (!value.is_array()) r.fail(path, "an array of keyframes or a {\"follow\": car} object", value);
    const auto keyframeAt = [&](const Json& frame, const std::string& framePath, std::size_t i,
                                const std::vector<CameraKeyframe>& frames) {
        if (!frame.contains("t") || !frame.contains("location")) {
            r.fail(framePath, "a keyframe needs \"t\" and \"location\"");
        }
        if (frame.contains("rotation") == frame.contains("look_at")) {
            r.fail(framePath, "a keyframe needs exactly one of \"rotation\" and \"look_at\"");
        }
        CameraKeyframe keyframe;
        keyframe.t = inRange(r, frame["t"], at(framePath, "t"), timeRange);
        r.rising(keyframe.t, frames.empty() ? 0.0 : frames.back().t, i, "keyframe", at(framePath, "t"), frame["t"]);
        keyframe.location = r.vector3(frame["location"], at(framePath, "location"));
        keyframe.rotation = frame.contains("rotation")
                                ? r.rotator(frame["rotation"], at(framePath, "rotation"))
                                : aimAt(keyframe.location, r.vector3(frame["look_at"], at(framePath, "look_at")));
        if (frame.contains("fov"))
            keyframe.fov = static_cast<float>(inRange(r, frame["fov"], at(framePath, "fov"), fovRange));
        return keyframe;
    };
    return readObjects<CameraKeyframe>(r, value, path, "camera keyframe", keyframeAt);
}

std::vector<PadScript> readPads(const Reader& r, const Json& value, const std::string& path) {
    if (value.is_string()) {
        if (value.get<std::string>() != "standard") r.fail(path, "\"standard\" or a list of pads", value);
        std::vector<PadScript> pads;
        for (const Pad& pad : standardPads())
            pads.push_back(PadScript{pad.location(), pad.radius(), pad.respawnSeconds(), pad.boostAmount()});
        return pads;
    }
    const NumberRange& radius = numberRange("pad", "radius");
    const NumberRange& respawn = numberRange("pad", "respawn");
    return readObjects<PadScript>(
        r, value, path, "pad",
        [&](const Json& entry, const std::string& padPath, std::size_t, const std::vector<PadScript>&) {
            if (!entry.contains("location")) r.fail(padPath, "a pad needs a \"location\"");
            PadScript pad{r.vector3(entry["location"], at(padPath, "location"))};
            if (entry.contains("radius")) {
                pad.radius = static_cast<float>(inRange(r, entry["radius"], at(padPath, "radius"), radius));
            }
            if (entry.contains("respawn")) {
                pad.respawn = static_cast<float>(inRange(r, entry["respawn"], at(padPath, "respawn"), respawn));
            }
            if (entry.contains("boost")) pad.boost = boostAmount(r, entry["boost"], at(padPath, "boost"));
            return pad;
        });
}

ScenarioEvent readEvent(const Reader& r, const Json& event, const std::string& path,
                        const std::vector<CarScript>& cars) {
    if (!event.is_object()) r.fail(path, "an object", event);
    if (!event.contains("t") || !event.contains("type")) r.fail(path, "an event needs \"t\" and \"type\"");
    ScenarioEvent result;
    result.t = inRange(r, event["t"], at(path, "t"), timeRange);
    const std::string type = r.text(event["type"], at(path, "type"));
    const EventKind* kind = eventKindNamed(type);
    if (kind == nullptr) r.fail(at(path, "type"), "one of " + eventTypeList(), event["type"]);
    r.object(event, path, kind->keyNames);
    result.type = kind->type;
    switch (kind->type) {
        case EventType::Pickup:
            if (event.contains("car") == event.contains("location")) {
                r.fail(path, "a pickup needs exactly one of \"car\" and \"location\"");
            }
            if (event.contains("car")) {
                result.car = knownCar(r, event["car"], at(path, "car"), cars);
            } else {
                result.location = r.vector3(event["location"], at(path, "location"));
            }
            break;
        case EventType::Replay:
        case EventType::Reset:
            break;
        case EventType::Hook:
            result.functionName = r.text(needed(r, event, path, "name", "a hook event needs \"name\": a function name"),
                                         at(path, "name"));
            break;
        case EventType::Console:
            result.command =
                r.text(needed(r, event, path, "command", "a console event needs \"command\""), at(path, "command"));
            break;
        case EventType::GameState:
            result.present =
                r.flag(needed(r, event, path, "present", "a game_state event needs \"present\": true or false"),
                       at(path, "present"));
            break;
        case EventType::Goal:
            result.team =
                teamNumber(r, needed(r, event, path, "team", "a goal event needs \"team\": 0 or 1"), at(path, "team"));
            if (event.contains("car")) result.car = knownCar(r, event["car"], at(path, "car"), cars);
            break;
        case EventType::Boost:
            if (!event.contains("car") || !event.contains("amount")) {
                r.fail(path, "a boost event needs \"car\" and \"amount\"");
            }
            result.car = knownCar(r, event["car"], at(path, "car"), cars);
            result.amount = boostAmount(r, event["amount"], at(path, "amount"));
            break;
        case EventType::BallState:
        case EventType::CarState: {
            const bool car = kind->type == EventType::CarState;
            if (car)
                result.car =
                    knownCar(r, needed(r, event, path, "car", "a car event needs \"car\""), at(path, "car"), cars);
            if (event.contains("location")) result.location = r.vector3(event["location"], at(path, "location"));
            if (event.contains("velocity")) result.velocity = r.vector3(event["velocity"], at(path, "velocity"));
            if (event.contains("angular_velocity")) {
                result.spin = r.vector3(event["angular_velocity"], at(path, "angular_velocity"));
            }
            if (event.contains("rotation")) result.rotation = r.rotator(event["rotation"], at(path, "rotation"));
            if (event.contains("boost")) result.boost = boostAmount(r, event["boost"], at(path, "boost"));
            if (!result.location && !result.velocity && !result.spin && !result.rotation && !result.boost) {
                r.fail(path,
                       car ? "a car event needs at least one of \"location\", \"velocity\", \"rotation\" and \"boost\""
                           : "a ball event needs at least one of \"location\", \"velocity\" and \"angular_velocity\"");
            }
            break;
        }
    }
    return result;
}

}  // namespace

std::size_t Scenario::frameCount() const { return static_cast<std::size_t>(std::floor(duration * fps)) + 1; }

Scenario parseScenario(const std::string& text, const std::filesystem::path& file) {
    Json document;
    try {
        document = parseJsonDocument(text, file);
    } catch (const InputError& error) {
        throw ScenarioError(error.what());
    }
    const Reader r(file);
    r.object(document, "$", scenarioObject("scenario").keyNames);
    Scenario scenario;
    scenario.file = file;
    if (!document.contains("duration")) r.fail("$", "a scenario needs \"duration\": the seconds to simulate");
    scenario.duration = inRange(r, document["duration"], "$.duration", numberRange("scenario", "duration"));
    if (document.contains("fps")) scenario.fps = inRange(r, document["fps"], "$.fps", numberRange("scenario", "fps"));
    if (scenario.duration * scenario.fps > 1e8)
        r.fail("$.duration", "at most 100,000,000 frames", document["duration"]);
    if (document.contains("clock_start")) {
        scenario.clockStart =
            inRange(r, document["clock_start"], "$.clock_start", numberRange("scenario", "clock_start"));
    }
    if (document.contains("screen")) {
        const Json& screen = document["screen"];
        if (!screen.is_array() || screen.size() != 2 || !screen[0].is_number_integer() ||
            !screen[1].is_number_integer() || screen[0].get<long long>() < 1 || screen[1].get<long long>() < 1 ||
            screen[0].get<long long>() > 16384 || screen[1].get<long long>() > 16384) {
            r.fail("$.screen", "[width, height] in whole pixels from 1 to 16384", screen);
        }
        scenario.screen = ScreenSize{screen[0].get<int>(), screen[1].get<int>()};
    }
    if (document.contains("plugin")) {
        const Json& plugin = document["plugin"];
        const auto resolved = [&](const Json& value, const std::string& where) {
            const std::filesystem::path path = r.text(value, where);
            if (path.empty()) r.fail(where, "a module path", value);
            return pluginBeside(file, path);
        };
        if (plugin.is_array()) {
            if (plugin.empty()) r.fail("$.plugin", "a module path or a list of at least one", plugin);
            for (std::size_t i = 0; i < plugin.size(); ++i)
                scenario.plugins.push_back(resolved(plugin[i], at("$.plugin", i)));
        } else {
            scenario.plugins.push_back(resolved(plugin, "$.plugin"));
        }
    }
    if (document.contains("cvars")) {
        const Json& cvars = document["cvars"];
        if (!cvars.is_object()) r.fail("$.cvars", "an object of variable names to text values", cvars);
        for (const auto& [name, value] : cvars.items()) {
            scenario.cvars.emplace_back(name, r.text(value, "$.cvars." + echoed(name, 40)));
        }
    }
    if (document.contains("cars")) scenario.cars = readCars(r, document["cars"], "$.cars");
    if (document.contains("camera")) scenario.camera = readCamera(r, document["camera"], "$.camera", scenario.cars);
    if (document.contains("pads")) scenario.pads = readPads(r, document["pads"], "$.pads");
    if (document.contains("ball")) scenario.ball = readBall(r, document["ball"], "$.ball");
    if (document.contains("local_car")) {
        scenario.localCar = knownCar(r, document["local_car"], "$.local_car", scenario.cars);
    }
    if (document.contains("match")) scenario.match = readMatch(r, document["match"], "$.match");
    if (document.contains("auto_pickups")) scenario.autoPickups = r.flag(document["auto_pickups"], "$.auto_pickups");
    if (document.contains("events")) {
        const Json& events = r.array(document["events"], "$.events");
        for (std::size_t i = 0; i < events.size(); ++i) {
            scenario.events.push_back(readEvent(r, events[i], at("$.events", i), scenario.cars));
            if (scenario.events.back().type == EventType::BallState && !scenario.ball.present) {
                r.fail(at("$.events", i), "no ball event in a match without a ball (\"ball\" is null)");
            }
        }
    }
    return scenario;
}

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
        text = readBoundedFile(file);
    } catch (const InputError& error) {
        throw ScenarioError(error.what());
    }
    return parseScenario(text, file);
}

}  // namespace simhost
