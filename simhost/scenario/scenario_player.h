// Plays a scenario's script on the host's world: sets the match up from it, steps the world, moves
// the ball's path and the camera, fires the events as they fall due. A whole frame, what the match
// did and drawing and logs included, is session/frame.h.
#pragma once

#include <string>
#include <vector>

#include "core/host.h"
#include "scenario/scenario.h"

namespace simhost {

// Where a frame's camera comes from: the scenario's camera; behind the player's own car, as the
// window's chase camera sits (the scenario's follow camera with its defaults); or whatever the
// caller set.
enum class ViewFrom { Scenario, LocalCar, Caller };

// The match a scenario sets up: what the world is built from.
MatchDefinition matchDefinitionOf(const Scenario& scenario);

class ScenarioPlayer {
public:
    // Sets the world up from the scenario: pads, cars, clock start. Loads nothing.
    ScenarioPlayer(Host& host, const Scenario& scenario);

    // The scenario's cvars, as console commands, in file order. Call right after the plugin loads.
    void applyCvars();
    // Console events then write "> COMMAND" to the console before they run.
    void echoCommands(bool echo) { echoing = echo; }
    // A command a person or a script entered: it runs in the next frame's step 3, before the
    // frame's own events and at the frame's game time, as a console event would.
    void enter(std::string command) { entered.push_back(std::move(command)); }

    std::size_t frameCount() const { return scenario.frameCount(); }
    // Steps 1 to 3 of a frame, for the frame (session/frame.h) alone: steps the world to time t
    // (rising) and moves the scenario's ball path and the camera as `view` says; runs the plugins'
    // due callbacks and the due events.
    void advanceTo(double t, ViewFrom view);

    const Scenario& script() const { return scenario; }
    Host& host() const { return boundHost; }
    // One event of the scenario's kinds, fired now, as step 3 fires a due one.
    void fire(const ScenarioEvent& event);

private:
    void moveWorld(double t, ViewFrom view);

    Host& boundHost;
    const Scenario& scenario;
    std::vector<Car*> cars;  // in scenario order
    bool echoing = false;
    // Event indices by time (ties in file order) and the first not yet fired:
    // a frame touches only the events due in it, however long the list.
    std::vector<std::size_t> byTime;
    std::size_t nextEvent = 0;
    std::vector<std::size_t> due;
    std::vector<std::string> entered;
    Direction followedTravel{1.0, 0.0, 0.0};  // the way the follow camera's car last moved
};

}  // namespace simhost
