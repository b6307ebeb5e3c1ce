// Moves the host's world along a scenario: cars and camera, the events as
// they fall due, automatic pickups. A whole frame, drawing and logs included,
// is session/frame.h.
#pragma once

#include <string>
#include <vector>

#include "core/host.h"
#include "scenario/scenario.h"

namespace simhost {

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
    // Steps 1 to 4 of a frame, for the frame (session/frame.h) alone: moves the world to time t
    // (rising), the camera unless `moveCamera` is false; runs the plugins' due callbacks, the due
    // events, the automatic pickups.
    void advanceTo(double t, bool moveCamera);

    const Scenario& script() const { return scenario; }
    Host& host() const { return boundHost; }

private:
    void moveWorld(double t, bool moveCamera);
    // The scripted cars that still follow their paths, where they are at time t.
    void placeCars(double t);
    void placeMovedCars(double t);

    // A car the scenario does not script, moved by the player's caller frame by frame.
    struct MovedCar {
        Car* car;
        PathPoint last;  // its pose at the last frame
        CarScript path;  // while ticks run: from `last` to its pose now (once the clock moved)
        Motion now;      // as its caller left it for this frame
    };
    std::vector<MovedCar> movedCars;
    void fire(const ScenarioEvent& event);

    Host& boundHost;
    const Scenario& scenario;
    std::vector<Car*> cars;                      // in scenario order
    std::vector<std::size_t> boostPointsPassed;  // per car: the path points whose boost is applied
    double placedAt = -1.0;                      // the time the cars were last placed at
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
