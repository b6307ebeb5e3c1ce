// The simulated game: the match and its clock, the cars, the ball, the camera
// and the arena's pads. The scenario runner and the window move what follows a
// script; the world simulates the rest a tick at a time; plugins read it and
// write to it through the runtime interfaces.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "canvas/projection.h"
#include "game/arena.h"
#include "game/ball_physics.h"
#include "game/car_path.h"
#include "pluginsdk/runtime.h"

namespace simhost {

// A match's length on its clock, and the frames a second of a scenario, a recording and a scripted
// session unless they say otherwise.
inline constexpr double matchLength = 300.0;
inline constexpr double defaultFrameRate = 60.0;
// Seconds from a goal to the kickoff that puts the ball back in the centre.
inline constexpr double defaultKickoffDelay = 3.0;
// A coasting car (one a write took off its path) slows at this along the floor.
inline constexpr double coastingDeceleration = 525.0;

// Where a camera following a car sits: this far behind it along its direction of travel, this high.
inline constexpr double followCameraDistance = 280.0;
inline constexpr double followCameraHeight = 110.0;

// A plugin's write the world refused, in words: "CarWrapper::SetLocation refused (nan, 0, 0): every
// component must be a finite number". Whoever hears it names the plugin.
using RefusedWrite = std::function<void(const std::string& refusal)>;

// Where a thing is and how it moves, as the scenario or the window last set it.
struct Motion {
    Vector location;
    Vector velocity;
    Rotator rotation;
};

class Car final : public pluginsdk::runtime::Car {
public:
    // `id` 0 is a car that is not in the match (a scenario's pickup at a place).
    Car(std::string name, Vector position, int team = 0, int id = 0, const RefusedWrite* refused = nullptr)
        : carName(std::move(name)), team(team), carId(id), refused(refused) {
        motion.location = position;
    }

    Vector location() const override { return motion.location; }
    Vector velocity() const override { return motion.velocity; }
    Rotator rotation() const override { return motion.rotation; }
    pluginsdk::runtime::Car* asCar() override { return this; }
    float boostAmount() const override { return boost; }
    int teamNumber() const override { return team; }
    std::string ownerName() const override { return carName; }
    int id() const override { return carId; }
    void setLocation(Vector location) override;
    void setVelocity(Vector velocity) override;
    void setRotation(Rotator rotation) override;
    void setBoostAmount(float amount) override;

    const std::string& name() const { return carName; }
    const Motion& currentMotion() const { return motion; }
    void moveTo(Vector where) { motion.location = where; }
    void setMotion(const Motion& now) { motion = now; }
    // Any amount, clamped to 0 to 100.
    void setBoost(float amount);
    // How the car moves between frames, by its kind: on a path (the world places it along the path
    // at every tick), or driven (its caller sets its pose for each frame, and the world moves it
    // there from its pose at the last frame across the frame's ticks); either coasts after a write.
    const CarScript* path() const { return course ? &*course : nullptr; }
    // Off its course since a write: the world moves it, one tick at a time. A driven car, or one
    // whose path resumes after a write (a recording's), follows its course again from the next
    // frame: the write lasted until then.
    bool coasting() const { return offPath; }

private:
    friend class World;
    void coast();
    void resumeCourse() { offPath = false; }
    // On a path: where the path puts it at time t.
    void placeOnPath(double t);
    // Driven: along the way from its last frame's pose to the one its caller set for this frame.
    void placeOnDrive(double t);

    std::string carName;
    int team;
    int carId;
    Motion motion;
    float boost = startingBoost;
    bool offPath = false;
    const RefusedWrite* refused;
    std::optional<CarScript> course;         // on a path
    std::size_t boostPointsPassed = 0;       // on a path: the points whose boost is applied
    std::optional<PathPoint> lastFramePose;  // driven: its pose at the last frame, from its first
    CarScript drive;                         // driven, while ticks run: its last frame's pose to its pose now
    Motion driveTarget;                      // driven: as its caller left it for this frame
};

// The match ball: on a scenario's path, or simulated (game/ball_physics.h).
class Ball final : public pluginsdk::runtime::Ball {
public:
    explicit Ball(const RefusedWrite* refused = nullptr) : refused(refused) {}

    Vector location() const override { return motion.location; }
    Vector velocity() const override { return motion.velocity; }
    Rotator rotation() const override;
    pluginsdk::runtime::Car* asCar() override { return nullptr; }
    float radius() const override { return ballRadius; }
    Vector angularVelocity() const override { return state.spin.toVector(); }
    void setLocation(Vector location) override;
    void setVelocity(Vector velocity) override;
    void setAngularVelocity(Vector spin) override;

    // On a scenario's path until a write: the path places it.
    void keepToPath() { simulating = false; }
    void followPath(const Motion& now) { motion = now; }
    bool simulated() const { return simulating; }
    // Simulated from `start` on.
    void simulate(const BallState& start);
    const BallState& simulation() const { return state; }
    // Rises with every change of the simulated state.
    std::uint64_t version() const { return changes; }
    // One tick of the simulation; the index of the car it touched, if any.
    std::optional<std::size_t> tick(std::span<const CarHitbox> cars, bool hits);

private:
    void startSimulating();
    void publish();  // the simulated state as the plugins read it

    Motion motion{Vector{0.0F, 0.0F, ballRadius}, {}, {}};
    BallState state;
    bool simulating = true;
    std::uint64_t changes = 1;
    const RefusedWrite* refused;
};

class Pad final : public pluginsdk::runtime::BoostPad {
public:
    // `place`: its index in the arena's order (the world numbers the pads it is given anew).
    Pad(Vector location, float radius = padPickupRadius, float respawn = padRespawnSeconds, float boost = boostLimit,
        int place = 0)
        : where(location), reach(radius), respawn(respawn), boost(boost), place(place) {}

    Vector location() const override { return where; }
    float radius() const override { return reach; }
    float boostAmount() const override { return boost; }  // what taking it adds to the car's amount
    bool available() const override { return secondsUntilAvailable() == 0.0F; }
    float secondsUntilAvailable() const override;
    int index() const override { return place; }  // in the arena's order

    float respawnSeconds() const { return respawn; }
    double availableFrom() const { return availableAt; }  // simulated time from which it can be taken again

private:
    friend class World;

    Vector where;
    float reach;
    float respawn;
    float boost;
    double availableAt = 0.0;
    int place = 0;
    const double* clock = nullptr;  // the match's simulated time, set when the world takes the pad
};

// The arena's six large boost pads, and the full set of 34 (the large ones first).
std::vector<Pad> largePads();
std::vector<Pad> standardPads();

// The game clock reads clock_start + simulated time, narrowed to float as the game reports it; the
// match clock counts down from its start with the same time, and overtime begins where it reaches 0.
class Match final : public pluginsdk::runtime::Server {
public:
    Match(const std::vector<std::unique_ptr<Car>>& cars, std::optional<Ball>& ball, std::vector<Pad>& pads)
        : carList(cars), theBall(ball), padList(pads) {}

    Vector location() const override { return Vector{}; }
    Vector velocity() const override { return Vector{}; }
    Rotator rotation() const override { return Rotator{}; }
    pluginsdk::runtime::Car* asCar() override { return nullptr; }
    float secondsElapsed() const override { return static_cast<float>(clockStart + time); }
    std::vector<pluginsdk::runtime::Actor*> cars() const override;
    pluginsdk::runtime::Ball* ball() const override;
    int teamScore(int team) const override { return team >= 0 && team < teamCount ? score[team] : 0; }
    float secondsRemaining() const override;
    bool overtime() const override { return secondsRemaining() <= 0.0F; }
    std::vector<pluginsdk::runtime::BoostPad*> boostPads() const override;
    Vector goalLocation(int team) const override { return simhost::goalLocation(team); }

    double clockStart = 0.0;
    double time = 0.0;
    double matchSeconds = matchLength;  // on the match clock at time 0
    int score[teamCount] = {0, 0};

private:
    const std::vector<std::unique_ptr<Car>>& carList;  // the world's
    std::optional<Ball>& theBall;                      // the world's
    std::vector<Pad>& padList;                         // the world's
};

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

// What the simulation did that the frame fires hooks for: a goal (the scoring team and the ball's
// last toucher, null when no car touched it) or the kickoff after one.
struct MatchEvent {
    enum class Kind { Goal, Kickoff } kind;
    int team = 0;
    Car* toucher = nullptr;
};

class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Where a plugin's refused write is said; the host sets it.
    RefusedWrite refusedWrite;

private:
    std::vector<std::unique_ptr<Car>> carList;  // stable addresses: plugins get car pointers
    std::vector<Pad> padList;

public:
    std::optional<Ball> ball{std::in_place, &refusedWrite};  // none in a match without a ball
    Match match{carList, ball, padList};
    bool gameStatePresent = true;
    SceneCamera camera;
    Car* localCar = nullptr;  // the player's own: the driven car, or the one a scenario names
    double kickoffDelay = defaultKickoffDelay;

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
    // a path is where its path puts it at t (with the boost of the points it has reached), and every
    // driven car where its caller put it. What the ball did waits in takeEvents().
    void advanceTo(double t);
    // The goals and the kickoffs after them since the last ask, in the order they happened.
    std::vector<MatchEvent> takeEvents() { return std::exchange(matchEvents, {}); }
    // A goal for `team` on the scoreboard: the one place the score rises, for the ball's goals and
    // a scenario's goal events alike.
    void scoreGoal(int team) { ++match.score[team]; }
    Car* lastToucher() const { return toucher; }
    bool ballInPlay() const { return kickoffTick < 0; }
    // How many goals the simulated ball has scored, and kickoffs followed, since the world began.
    std::size_t ballGoals() const { return goalCount; }
    std::size_t kickoffs() const { return kickoffCount; }

private:
    static long long lastTickBy(double t);
    bool ticksDue(double t) const { return lastTickBy(t) > ticksDone; }
    void runTicks(long long due);
    void placeCarsAt(double t);
    void tick(long long n);
    void flyBall(long long n);
    Vec3 hitVelocity(std::size_t car) const;
    void noteTickLocations(long long n);
    bool ballSettled();

    std::vector<MatchEvent> matchEvents;
    double pathsPlacedAt = -1.0;  // the time the cars on paths were last placed at
    long long ticksDone = 0;      // the state is that of tick ticksDone
    long long kickoffTick = -1;
    std::size_t goalCount = 0;
    std::size_t kickoffCount = 0;
    std::uint64_t settledVersion = 0;  // the ball's version when it was last found settled
    Car* toucher = nullptr;
    std::vector<CarHitbox> hitboxes;
    std::vector<Car*> nearCars;       // whose hitboxes those are
    std::vector<Vec3> tickLocations;  // each car's location at tick tickLocationsAt
    long long tickLocationsAt = -1;
};

float distanceBetween(Vector a, Vector b);

}  // namespace simhost
