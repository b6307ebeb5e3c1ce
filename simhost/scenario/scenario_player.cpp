#include "scenario/scenario_player.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

#include "console/command_line.h"
#include "game/car_path.h"
#include "scenario/scene_motion.h"

namespace simhost {

ScenarioPlayer::ScenarioPlayer(Host& host, const Scenario& scenario)
    : boundHost(host), scenario(scenario), byTime(scenario.events.size()) {
    std::iota(byTime.begin(), byTime.end(), std::size_t{0});
    const auto earlier = [&](std::size_t a, std::size_t b) { return scenario.events[a].t < scenario.events[b].t; };
    // Most files list their events in time order already: looked at once, not sorted again.
    if (!std::is_sorted(byTime.begin(), byTime.end(), earlier)) std::stable_sort(byTime.begin(), byTime.end(), earlier);
    World& world = host.world();
    const std::size_t before = world.cars().size();
    world.build(matchDefinitionOf(scenario));
    for (std::size_t i = before; i < world.cars().size(); ++i) cars.push_back(world.cars()[i].get());
    for (const ScenarioEvent& event : scenario.events) {
        if (event.type == EventType::Hook) host.hooks().declareFired(event.functionName);
    }
}

MatchDefinition matchDefinitionOf(const Scenario& scenario) {
    MatchDefinition match;
    match.clockStart = scenario.clockStart;
    match.matchSeconds = scenario.match.secondsRemaining;
    match.score[0] = scenario.match.score[0];
    match.score[1] = scenario.match.score[1];
    match.kickoffDelay = scenario.match.kickoffDelay;
    match.kickoffAtStart = scenario.match.kickoffAtStart;
    if (scenario.pads) {
        std::vector<Pad>& pads = match.pads.emplace();
        for (const PadScript& pad : *scenario.pads) pads.emplace_back(pad.location, pad.radius, pad.respawn, pad.boost);
    }
    match.ball = scenario.ball;
    match.cars = scenario.cars;
    // A follow camera's car is the player's own unless the scenario names another.
    match.localCar = scenario.localCar;
    if (const auto* follow = std::get_if<FollowCamera>(&scenario.camera); follow && match.localCar.empty()) {
        match.localCar = follow->car;
    }
    return match;
}

void ScenarioPlayer::applyCvars() {
    // The value exactly as the file holds it, spaces, quotes and all.
    for (const auto& [name, value] : scenario.cvars) boundHost.executeCommand(name + " " + commandWord(value));
}

void ScenarioPlayer::moveWorld(double t, ViewFrom view) {
    World& world = boundHost.world();
    world.advanceTo(t);
    if (view == ViewFrom::Caller) return;
    if (view == ViewFrom::LocalCar) {
        // Behind its nose, whichever way it moves.
        if (const Car* car = world.localCar()) {
            const Vec3 nose = axesOf(car->rotation()).forward;
            const double level = std::sqrt(nose.x * nose.x + nose.y * nose.y);
            if (level > 0.0) followedTravel = Direction{nose.x / level, nose.y / level};
            world.camera().pose = followCameraAt(FollowCamera{}, car->location(), followedTravel);
        }
        return;
    }

    CameraPose pose = defaultView();
    if (const auto* follow = std::get_if<FollowCamera>(&scenario.camera)) {
        for (std::size_t i = 0; i < cars.size(); ++i) {
            if (scenario.cars[i].name != follow->car) continue;
            // A car a write took off its path, or one its inputs drive, is followed where it is,
            // along the way it moves (or last moved, once it stands).
            if (cars[i]->coasting() || cars[i]->controlled()) {
                followedTravel = horizontalOf(cars[i]->velocity()).value_or(followedTravel);
                pose = followCameraAt(*follow, cars[i]->location(), followedTravel);
            } else {
                followedTravel = travelDirectionAt(scenario.cars[i], t);
                pose = followCameraAt(*follow, carLocationAt(scenario.cars[i], t), followedTravel);
            }
        }
    } else {
        pose = keyframedCameraAt(std::get<std::vector<CameraKeyframe>>(scenario.camera), t);
    }
    world.camera().pose = pose;
}

void ScenarioPlayer::fire(const ScenarioEvent& event) {
    World& world = boundHost.world();
    switch (event.type) {
        case EventType::Pickup:
            if (event.location) {
                // Only for this call: it must not stay in the world and take pads of its own.
                Car stranger("pickup", *event.location, noTeam);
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
            world.setGameStatePresent(event.present);
            break;
        case EventType::Goal:
            world.scoreGoal(event.team);
            boundHost.fireEvent(goalFunction, event.car.empty() ? nullptr : world.findCar(event.car));
            break;
        case EventType::Boost:
            world.findCar(event.car)->setBoost(event.amount);
            break;
        case EventType::BallState:
            if (event.location) world.ball()->setLocation(*event.location);
            if (event.velocity) world.ball()->setVelocity(*event.velocity);
            if (event.spin) world.ball()->setAngularVelocity(*event.spin);
            break;
        case EventType::CarState: {
            Car& car = *world.findCar(event.car);
            if (event.location) car.setLocation(*event.location);
            if (event.velocity) car.setVelocity(*event.velocity);
            if (event.rotation) car.setRotation(*event.rotation);
            if (event.boost) car.setBoostAmount(*event.boost);
            break;
        }
        case EventType::Expect:
            break;  // nothing happens: it is checked once the frame has played (session/expectations.h)
    }
}

void ScenarioPlayer::advanceTo(double t, ViewFrom view) {
    moveWorld(t, view);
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
}

}  // namespace simhost
