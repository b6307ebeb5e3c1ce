#include "play/session_recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>

#include <fmt/format.h>

#include "core/host_commands.h"
#include "output/atomic_file.h"

namespace simhost {

namespace {

using Json = nlohmann::ordered_json;

Json vector(Vector v) { return Json::array({v.X, v.Y, v.Z}); }
Json rotator(Rotator r) { return Json::array({r.Pitch, r.Yaw, r.Roll}); }

// A duration whose last frame at 60 fps is the one at `t`: k/60 times 60 may fall a hair short of k.
double durationEndingAt(double t) {
    const double frames = std::round(t * recordedFps);
    double duration = t;
    if (std::abs(t * recordedFps - frames) < 1e-6) {
        while (std::floor(duration * recordedFps) < frames) duration = std::nextafter(duration, INFINITY);
    }
    return duration;
}

}  // namespace

void SessionRecording::Track::add(Pose pose, bool forced) {
    const bool moved = last && pose.key != last->key;
    if (!last || moved || forced) {
        // The pose before a move is written, so that the move is not spread over the rest before it.
        if (moved && !lastWritten) points.push_back(last->point);
        points.push_back(pose.point);
        lastWritten = true;
    } else {
        lastWritten = false;
    }
    last = std::move(pose);
}

SessionRecording::SessionRecording(Json scenario, std::vector<std::filesystem::path> plugins,
                                   std::vector<std::pair<std::string, std::string>> startingValues)
    : scenario(std::move(scenario)), plugins(std::move(plugins)), startingValues(std::move(startingValues)) {}

void SessionRecording::command(double t, const std::string& command) { commands.emplace_back(t, command); }

void SessionRecording::input(double t, const ControllerInput& held) {
    // A later word for the same tick (two frames before a tick ran) replaces the earlier.
    if (!controls.empty() && controls.back()["t"].get<double>() == t) controls.pop_back();
    controls.push_back({{"t", t},
                        {"throttle", held.Throttle},
                        {"steer", held.Steer},
                        {"pitch", held.Pitch},
                        {"yaw", held.Yaw},
                        {"roll", held.Roll},
                        {"jump", held.Jump},
                        {"boost", held.ActivateBoost},
                        {"handbrake", held.Handbrake}});
}

void SessionRecording::frame(std::size_t frame, double t, const CameraPose& pose, ScreenSize size) {
    Json cameraPoint = {
        {"t", t}, {"location", vector(pose.location)}, {"rotation", rotator(pose.rotation)}, {"fov", pose.fov}};
    camera.add(Pose{t, cameraPoint, Json::array({cameraPoint["location"], cameraPoint["rotation"], pose.fov})}, false);
    if (!screen) screen = size;
    resized = resized || size.width != screen->width || size.height != screen->height;
    lastFrame = frame;
    lastT = t;
}

std::optional<std::string> SessionRecording::resizeNote() const {
    if (!resized) return std::nullopt;
    return "--record: the window was resized during the session; the recording keeps its first size, " +
           std::to_string(screen->width) + "x" + std::to_string(screen->height);
}

Json SessionRecording::scenarioFor(const std::filesystem::path& file) const {
    Json out = Json::object();
    out["duration"] = durationEndingAt(lastT);
    out["fps"] = recordedFps;
    if (screen) out["screen"] = Json::array({screen->width, screen->height});
    // Relative to the recording's folder; but where that folder is reached through a link, a
    // relative path would mean one thing to the system (from where the link leads) and another to
    // the host, which takes ".." as the folder above the link: then the modules are named whole.
    std::error_code error;
    const std::filesystem::path given = std::filesystem::absolute(file).parent_path().lexically_normal();
    const std::filesystem::path folder =
        std::filesystem::weakly_canonical(std::filesystem::absolute(followLinks(file)).parent_path(), error);
    const bool throughLink = given != folder;
    Json modules = Json::array();
    for (const auto& plugin : plugins) {
        const std::filesystem::path module =
            std::filesystem::weakly_canonical(std::filesystem::absolute(plugin), error);
        const std::filesystem::path relative =
            throughLink ? std::filesystem::path() : module.lexically_relative(folder);
        modules.push_back(relative.empty() ? module.string() : relative.string());
    }
    out["plugin"] = modules.size() == 1 ? modules.front() : modules;
    // The scenario's own keys as they were, but for those the session replaces.
    for (const auto& [key, value] : scenario.items()) {
        if (key != "duration" && key != "fps" && key != "screen" && key != "plugin" && key != "camera" &&
            key != "cars" && key != "events" && key != "cvars") {
            out[key] = value;
        }
    }
    Json cvars = Json::object();
    for (const auto& [name, value] : startingValues) cvars[name] = value;
    out["cvars"] = cvars;
    Json cars = scenario.contains("cars") ? scenario["cars"] : Json::array();
    // The player's car is the local one, driven by what its driver held.
    cars.push_back({{"name", drivenCarName},
                    {"team", drivenCarTeam},
                    {"location", vector(drivenCarStart)},
                    {"rotation", rotator(drivenCarRotation)},
                    {"controls", controls}});
    out["cars"] = cars;
    out["local_car"] = drivenCarName;
    out["camera"] = camera.points;

    // A command ran before the frame's scenario events: at the same time it comes first.
    std::vector<std::tuple<double, int, Json>> events;
    for (const auto& [t, command] : commands) {
        events.emplace_back(t, 0, Json{{"t", t}, {"type", "console"}, {"command", command}});
    }
    if (scenario.contains("events")) {
        for (const Json& event : scenario["events"]) events.emplace_back(event["t"].get<double>(), 1, event);
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    Json eventList = Json::array();
    for (auto& event : events) eventList.push_back(std::move(std::get<2>(event)));
    out["events"] = eventList;
    return out;
}

SessionRecording::Draft SessionRecording::writeDraft(const std::filesystem::path& file) const {
    const std::filesystem::path target = followLinks(file);
    TemporaryFile draft = createTemporaryBeside(target);
    if (draft.file == nullptr) {
        return Draft{std::nullopt,
                     fmt::format("--record: {}: cannot be written: {}", target.string(), std::strerror(errno))};
    }
    const std::string text = scenarioFor(file).dump(2) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), draft.file) == text.size();
    if (std::fclose(draft.file) != 0 || !written) {
        std::error_code ignored;
        std::filesystem::remove(draft.path, ignored);
        return Draft{std::nullopt, fmt::format("--record: {}: cannot be written", target.string())};
    }
    return Draft{draft.path, {}};
}

std::optional<std::string> SessionRecording::write(const std::filesystem::path& file) const {
    if (const auto error = writeFileAtomically(file, scenarioFor(file).dump(2) + "\n")) {
        return "--record: " + *error;
    }
    return std::nullopt;
}

}  // namespace simhost
