#include "scenario/scenario_reader.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "input/bounded_read.h"
#include "input/echo.h"
#include "input/json_document.h"
#include "input/json_reader.h"

namespace simhost {

namespace {

using Reader = JsonReader<ScenarioError>;

std::string at(const std::string& path, const char* key) { return path + "." + key; }
std::string at(const std::string& path, std::size_t index) { return fmt::format("{}[{}]", path, index); }

std::vector<CarScript> readCars(const Reader& r, const Json& value, const std::string& path) {
    std::vector<CarScript> cars;
    for (std::size_t i = 0; i < r.array(value, path).size(); ++i) {
        const std::string carPath = at(path, i);
        const Json& car = value[i];
        r.object(car, carPath, {"name", "path"});
        if (!car.contains("name")) r.fail(carPath, "a car needs a \"name\"");
        if (!car.contains("path")) r.fail(carPath, "a car needs a \"path\"");
        CarScript script{r.text(car["name"], at(carPath, "name")), {}};
        for (const CarScript& other : cars) {
            if (other.name == script.name) r.fail(at(carPath, "name"), "a name no other car has", car["name"]);
        }
        const Json& points = r.array(car["path"], at(carPath, "path"));
        if (points.empty()) r.fail(at(carPath, "path"), "at least one point", points);
        for (std::size_t p = 0; p < points.size(); ++p) {
            const std::string pointPath = at(at(carPath, "path"), p);
            r.object(points[p], pointPath, {"t", "location"});
            if (!points[p].contains("t") || !points[p].contains("location")) {
                r.fail(pointPath, "a path point needs \"t\" and \"location\"");
            }
            const double t = r.atLeast(points[p]["t"], at(pointPath, "t"), 0.0);
            r.rising(t, script.path.empty() ? 0.0 : script.path.back().t, p, "point", at(pointPath, "t"),
                     points[p]["t"]);
            script.path.push_back(PathPoint{t, r.vector3(points[p]["location"], at(pointPath, "location"))});
        }
        cars.push_back(std::move(script));
    }
    return cars;
}

std::variant<std::vector<CameraKeyframe>, FollowCamera> readCamera(const Reader& r, const Json& value,
                                                                   const std::string& path,
                                                                   const std::vector<CarScript>& cars) {
    if (value.is_object()) {
        r.object(value, path, {"follow", "distance", "height", "fov"});
        if (!value.contains("follow")) r.fail(path, "a follow camera needs \"follow\": a car name");
        FollowCamera follow;
        follow.car = r.text(value["follow"], at(path, "follow"));
        bool known = false;
        for (const CarScript& car : cars) known = known || car.name == follow.car;
        if (!known) r.fail(at(path, "follow"), "the name of a car in \"cars\"", value["follow"]);
        if (value.contains("distance")) follow.distance = r.atLeast(value["distance"], at(path, "distance"), 0.0);
        if (value.contains("height")) follow.height = r.number(value["height"], at(path, "height"));
        if (value.contains("fov")) {
            follow.fov = static_cast<float>(r.above(value["fov"], at(path, "fov"), 0.0));
        }
        return follow;
    }
    if (!value.is_array()) r.fail(path, "an array of keyframes or a {\"follow\": car} object", value);
    std::vector<CameraKeyframe> frames;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string framePath = at(path, i);
        const Json& frame = value[i];
        r.object(frame, framePath, {"t", "location", "rotation", "look_at", "fov"});
        if (!frame.contains("t") || !frame.contains("location")) {
            r.fail(framePath, "a keyframe needs \"t\" and \"location\"");
        }
        if (frame.contains("rotation") == frame.contains("look_at")) {
            r.fail(framePath, "a keyframe needs exactly one of \"rotation\" and \"look_at\"");
        }
        CameraKeyframe keyframe;
        keyframe.t = r.atLeast(frame["t"], at(framePath, "t"), 0.0);
        r.rising(keyframe.t, frames.empty() ? 0.0 : frames.back().t, i, "keyframe", at(framePath, "t"), frame["t"]);
        keyframe.location = r.vector3(frame["location"], at(framePath, "location"));
        keyframe.rotation = frame.contains("rotation")
                                ? r.rotator(frame["rotation"], at(framePath, "rotation"))
                                : aimAt(keyframe.location, r.vector3(frame["look_at"], at(framePath, "look_at")));
        if (frame.contains("fov")) {
            keyframe.fov = static_cast<float>(r.above(frame["fov"], at(framePath, "fov"), 0.0));
        }
        frames.push_back(keyframe);
    }
    return frames;
}

std::vector<PadScript> readPads(const Reader& r, const Json& value, const std::string& path) {
    std::vector<PadScript> pads;
    for (std::size_t i = 0; i < r.array(value, path).size(); ++i) {
        const std::string padPath = at(path, i);
        r.object(value[i], padPath, {"location", "radius", "respawn"});
        if (!value[i].contains("location")) r.fail(padPath, "a pad needs a \"location\"");
        PadScript pad{r.vector3(value[i]["location"], at(padPath, "location"))};
        if (value[i].contains("radius")) {
            pad.radius = static_cast<float>(r.atLeast(value[i]["radius"], at(padPath, "radius"), 0.0));
        }
        if (value[i].contains("respawn")) {
            pad.respawn = static_cast<float>(r.atLeast(value[i]["respawn"], at(padPath, "respawn"), 0.0));
        }
        pads.push_back(pad);
    }
    return pads;
}

ScenarioEvent readEvent(const Reader& r, const Json& event, const std::string& path,
                        const std::vector<CarScript>& cars) {
    if (!event.is_object()) r.fail(path, "an object", event);
    if (!event.contains("t") || !event.contains("type")) r.fail(path, "an event needs \"t\" and \"type\"");
    ScenarioEvent result;
    result.t = r.atLeast(event["t"], at(path, "t"), 0.0);
    const std::string type = r.text(event["type"], at(path, "type"));
    if (type == "pickup") {
        r.object(event, path, {"t", "type", "car", "location"});
        if (event.contains("car") == event.contains("location")) {
            r.fail(path, "a pickup needs exactly one of \"car\" and \"location\"");
        }
        result.type = EventType::Pickup;
        if (event.contains("car")) {
            result.car = r.text(event["car"], at(path, "car"));
            bool known = false;
            for (const CarScript& car : cars) known = known || car.name == result.car;
            if (!known) r.fail(at(path, "car"), "the name of a car in \"cars\"", event["car"]);
        } else {
            result.location = r.vector3(event["location"], at(path, "location"));
        }
    } else if (type == "replay" || type == "reset") {
        r.object(event, path, {"t", "type"});
        result.type = type == "replay" ? EventType::Replay : EventType::Reset;
    } else if (type == "hook") {
        r.object(event, path, {"t", "type", "name"});
        if (!event.contains("name")) r.fail(path, "a hook event needs \"name\": a function name");
        result.type = EventType::Hook;
        result.functionName = r.text(event["name"], at(path, "name"));
    } else if (type == "console") {
        r.object(event, path, {"t", "type", "command"});
        if (!event.contains("command")) r.fail(path, "a console event needs \"command\"");
        result.type = EventType::Console;
        result.command = r.text(event["command"], at(path, "command"));
    } else if (type == "game_state") {
        r.object(event, path, {"t", "type", "present"});
        if (!event.contains("present")) r.fail(path, "a game_state event needs \"present\": true or false");
        result.type = EventType::GameState;
        result.present = r.flag(event["present"], at(path, "present"));
    } else {
        r.fail(at(path, "type"), "one of pickup, replay, reset, hook, console, game_state", event["type"]);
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
    r.object(document, "$",
             {"duration", "fps", "clock_start", "screen", "plugin", "cvars", "cars", "camera", "pads", "auto_pickups",
              "events"});
    Scenario scenario;
    scenario.file = file;
    if (!document.contains("duration")) r.fail("$", "a scenario needs \"duration\": the seconds to simulate");
    scenario.duration = r.atLeast(document["duration"], "$.duration", 0.0);
    if (document.contains("fps")) scenario.fps = r.above(document["fps"], "$.fps", 0.0);
    if (scenario.duration * scenario.fps > 1e8)
        r.fail("$.duration", "at most 100,000,000 frames", document["duration"]);
    if (document.contains("clock_start")) scenario.clockStart = r.number(document["clock_start"], "$.clock_start");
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
            return path.is_absolute() ? path : file.parent_path() / path;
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
    if (document.contains("auto_pickups")) scenario.autoPickups = r.flag(document["auto_pickups"], "$.auto_pickups");
    if (document.contains("events")) {
        const Json& events = r.array(document["events"], "$.events");
        for (std::size_t i = 0; i < events.size(); ++i) {
            scenario.events.push_back(readEvent(r, events[i], at("$.events", i), scenario.cars));
        }
    }
    return scenario;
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
