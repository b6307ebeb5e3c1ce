// The simulated match in one place: its cars, ball, pads, clock and score, and the camera plugins
// read; stepped a tick at a time by advanceTo, with what happened taken out after. The scenario's
// player and the window give it its inputs (cars' poses and writes, events); plugins read it and
// write to it through the runtime interfaces.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/projection.h"
#include "game/ball.h"
#include "game/car.h"
#include "game/match.h"
#include "game/match_definition.h"
#include "pluginsdk/runtime.h"

namespace simhost {

// Where a scenario without a camera looks from: fixed at (0, -5000, 400), looking at the origin.
CameraPose defaultView();

// The camera plugins read; whoever moves the view (a scenario, the window's chase camera) sets its pose.
class SceneCamera final : public pluginsdk::runtime::Camera {
public:
    Vector location() const override { return pose.location; }
    Rotator rotation() const override { return pose.rotation; }
    float fov() const override { return pose.fov; }

    CameraPose pose = defaultView();
};

struct PickupEvent {
    Car* car;
    std::size_t pad;
};

// What the simulation did that the frame fires hooks for: a car's touch of the ball (the toucher:
// a tick of contact after a tick without), a goal (the scoring team and the ball's last toucher,
// null when no car touched it) or the kickoff after one.
struct MatchEvent {
    enum class Kind { Touch, Goal, Kickoff, CountdownBegins, RoundStarts } kind;
    int team = 0;
    Car* toucher = nullptr;
};

class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Where a plugin's refused write is said; the host sets it.
    void onRefusedWrite(RefusedWrite said) { refusedWrite = std::move(said); }

    Match& match() { return theMatch; }  // as plugins reach it
    const Match& match() const { return theMatch; }
    Ball* ball() { return theBall ? &*theBall : nullptr; }  // none in a match without a ball
    const Ball* ball() const { return theBall ? &*theBall : nullptr; }
    SceneCamera& camera() { return sceneCamera; }
    const SceneCamera& camera() const { return sceneCamera; }
    // Whether plugins find a match under way (a scenario's game_state events say).
    bool gameStatePresent() const { return statePresent; }
    void setGameStatePresent(bool present) { statePresent = present; }
    // The player's own car: the driven car, or the one a scenario names; none when there is none.
    Car* localCar() const { return ownCar; }
    void setLocalCar(Car* car) { ownCar = car; }

    // Sets the match up from its definition: clock, score, kickoff delay, pads, the ball, the cars on
    // their paths (after any already in it) and the player's own car.
    void build(MatchDefinition definition);

    // Ids are given in the order cars join, from 1. A driven car starts where it is put; a car on
    // a path where its path starts, with the path's boost.
    Car& addCar(std::string name, Vector position, int team = 0);
    Car& addCar(CarScript path);
    Car* findCar(const std::string& name);
    const std::vector<std::unique_ptr<Car>>& cars() const { return carList; }

    const std::vector<Pad>& pads() const { return padList; }
    void setPads(std::vector<Pad> pads);

    // A car within an available pad's radius takes it, whatever boost it has: the pad goes away for
    // its respawn time and adds its boost to the car's, up to 100.
    std::vector<PickupEvent> takePads();

    // Steps the match to simulated time t (rising): runs the ticks due by then (tick n at n / 120 s),
    // each placing the cars on paths and the driven cars at its time, then moving the coasting cars
    // and flying a simulated ball, which hits cars and scores; then the clock reads t, every car on
    // a path is where its path puts it at t (with the boost of the points it has reached), every
    // driven car where its caller put it, and a ball on its path where the path puts it. What the
    // ball did waits in takeEvents().
    void advanceTo(double t);
    // The time of the next tick to run: what a driver holds from now on counts from it.
    double nextTickTime() const { return static_cast<double>(ticksDone + 1) / ticksPerSecond; }
    // Moves the clock to `t` without stepping the match: for a world driven by hand, as the frames
    // of a test or a benchmark may be.
    void setClock(double t) { theMatch.gameTime = t; }
    // The goals and the kickoffs after them since the last ask, in the order they happened.
    std::vector<MatchEvent> takeEvents() { return std::exchange(matchEvents, {}); }
    bool hasEvents() const { return !matchEvents.empty(); }
    // A goal for `team` on the scoreboard: the one place the score rises, for the ball's goals and
    // a scenario's goal events alike.
    void scoreGoal(int team) { ++theMatch.score[team]; }
    Car* lastToucher() const { return theBall ? theBall->toucher() : nullptr; }
    bool ballInPlay() const { return kickoffTick < 0; }
    // A kickoff's countdown runs: the ball waits at the centre, the cars driven by their inputs on
    // their spots.
    bool inCountdown() const { return countdownEndTick >= 0; }
    // How many goals the simulated ball has scored, kickoffs followed and cars touched it, since the
    // world began.
    std::size_t ballGoals() const { return goalCount; }
    std::size_t kickoffs() const { return kickoffCount; }
    std::size_t touches() const { return touchCount; }

private:
    RefusedWrite refusedWrite;
    std::vector<std::unique_ptr<Car>> carList;  // stable addresses: plugins get car pointers
    std::vector<Pad> padList;
    std::optional<Ball> theBall{std::in_place, &refusedWrite};
    Match theMatch{carList, theBall, padList};
    bool statePresent = true;
    SceneCamera sceneCamera;
    Car* ownCar = nullptr;
    double kickoffDelay = defaultKickoffDelay;

    static long long lastTickBy(double t);
    bool ticksDue(double t) const { return lastTickBy(t) > ticksDone; }
    void runTicks(long long due);
    void placeCarsAt(double t);
    void tick(long long n);
    void flyBall(long long n);
    void startKickoff(long long n);
    void placeCarsForKickoff();
    void endCountdown();
    Vec3 hitVelocity(std::size_t car) const;
    void noteTickLocations(long long n);
    bool ballSettled();

    std::vector<MatchEvent> matchEvents;
    std::vector<PathPoint> ballPath;  // the ball's while it keeps to it
    double pathsPlacedAt = -1.0;      // the time the cars on paths were last placed at
    long long ticksDone = 0;          // the state is that of tick ticksDone
    long long kickoffTick = -1;
    long long countdownEndTick = -1;
    std::size_t goalCount = 0;
    std::size_t kickoffCount = 0;
    std::size_t touchCount = 0;
    std::uint64_t settledVersion = 0;  // the ball's version when it was last found settled
    std::vector<CarHitbox> hitboxes;
    std::vector<Car*> nearCars;       // whose hitboxes those are
    std::vector<Vec3> tickLocations;  // each car's location at tick tickLocationsAt
    long long tickLocationsAt = -1;
};

float distanceBetween(Vector a, Vector b);

}  // namespace simhost
