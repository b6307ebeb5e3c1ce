#include "scenario/scenario_player.h"

#include <algorithm>
#include <numeric>

#include "scenario/scene_motion.h"

namespace simhost {

ScenarioPlayer::ScenarioPlayer(Host& host, const Scenario& scenario)
    : boundHost(host), scenario(scenario), byTime(scenario.events.size()) {
    std::iota(byTime.begin(), byTime.end(), std::size_t{0});
    const auto earlier = [&](std::size_t a, std::size_t b) { return scenario.events[a].t < scenario.events[b].t; };
    // Most files list their events in time order already: looked at once, not sorted again.
    if (!std::is_sorted(byTime.begin(), byTime.end(), earlier)) std::stable_sort(byTime.begin(), byTime.end(), earlier);
    World& world = host.world();
    if (scenario.pads) {
        world.pads.clear();
        for (const PadScript& pad : *scenario.pads) world.pads.push_back(Pad{pad.location, pad.radius, pad.respawn});
    }
    world.match.clockStart = scenario.clockStart;
    world.match.matchSeconds = scenario.match.secondsRemaining;
    world.match.score[0] = scenario.match.score[0];
    world.match.score[1] = scenario.match.score[1];
    if (!scenario.ball.present) world.ball.reset();
    for (const CarScript& car : scenario.cars) {
        Car& added = world.addCar(car.name, carLocationAt(car, 0.0), car.team);
        added.setBoost(car.boost);
        cars.push_back(&added);
    }
    boostPointsPassed.assign(cars.size(), 0);
    for (const ScenarioEvent& event : scenario.events) {
        if (event.type == EventType::Hook) host.hooks().declareFired(event.functionName);
    }
}

void ScenarioPlayer::applyCvars() {
    for (const auto& [name, value] : scenario.cvars) boundHost.executeCommand(name + " " + value);
}

void ScenarioPlayer::moveWorld(double t, bool moveCamera) {
    World& world = boundHost.world();
    world.match.time = t;
    for (std::size_t i = 0; i < cars.size(); ++i) {
        const CarScript& script = scenario.cars[i];
        cars[i]->setMotion(Motion{carLocationAt(script, t), velocityAt(script.path, t), carRotationAt(script, t)});
        // A point's boost is the car's amount from the time it reaches the point; pickups and
        // boost events change it in between.
        for (std::size_t& p = boostPointsPassed[i]; p < script.path.size() && script.path[p].t <= t; ++p) {
            if (script.path[p].boost) cars[i]->setBoost(*script.path[p].boost);
        }
    }
    if (world.ball && !scenario.ball.path.empty()) {
        world.ball->motion = Motion{locationAt(scenario.ball.path, t), velocityAt(scenario.ball.path, t), Rotator{}};
    }
    if (!moveCamera) return;

    CameraPose pose = defaultView();
    if (const auto* follow = std::get_if<FollowCamera>(&scenario.camera)) {
        for (const CarScript& car : scenario.cars) {
            if (car.name == follow->car) pose = followCameraAt(*follow, car, t);
        }
    } else {
        pose = keyframedCameraAt(std::get<std::vector<CameraKeyframe>>(scenario.camera), t);
    }
    world.camera.pose = pose;
}

void ScenarioPlayer::fire(const ScenarioEvent& event) {
    World& world = boundHost.world();
    switch (event.type) {
        case EventType::Pickup:
            if (event.location) {
                // Only for this call: it must not stay in the world and take pads of its own.
                Car stranger("pickup", *event.location);
                boundHost.fireEvent(pickupFunction, &stranger);
            } else {
                boundHost.fireEvent(pickupFunction, world.findCar(event.car));
            }
            break;
        case EventType::Replay:
            boundHost.fireEvent(replayFunction);
            break;
        case EventType::Reset:
            boundHost.fireEvent(resetFunction);
            break;
        case EventType::Hook:
            boundHost.fireEvent(event.functionName);
            break;
        case EventType::Console:
            if (echoing) boundHost.console().log("> " + event.command);
            boundHost.executeCommand(event.command);
            break;
        case EventType::GameState:
            world.gameStatePresent = event.present;
            break;
        case EventType::Goal:
            ++world.match.score[event.team];
            boundHost.fireEvent(goalFunction, event.car.empty() ? nullptr : world.findCar(event.car));
            break;
        case EventType::Boost:
            world.findCar(event.car)->setBoost(event.amount);
            break;
    }
}

void ScenarioPlayer::advanceTo(double t, bool moveCamera) {
    moveWorld(t, moveCamera);
    boundHost.runDueTasks(t);
    due.clear();
    for (; nextEvent < byTime.size() && scenario.events[byTime[nextEvent]].t <= t; ++nextEvent) {
        due.push_back(byTime[nextEvent]);
    }
    // Commands entered for this frame run first, where a recording of the session puts them; then
    // the events due in the frame, in file order, whatever their times.
    for (const std::string& command : entered) {
        if (echoing) boundHost.console().log("> " + command);
        boundHost.executeCommand(command);
    }
    entered.clear();
    std::sort(due.begin(), due.end());
    for (const std::size_t index : due) fire(scenario.events[index]);
    if (scenario.autoPickups) {
        for (const PickupEvent& taken : boundHost.world().takePads()) boundHost.fireEvent(pickupFunction, taken.car);
    }
}

}  // namespace simhost
