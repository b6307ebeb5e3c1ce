// The simulated game: the match and its clock, the cars, the camera and the
// arena's replaceable pads. Plain state; the scenario runner and the window
// move it, and plugins read it through the runtime interfaces.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "canvas/projection.h"
#include "pluginsdk/runtime.h"

namespace simhost {

inline constexpr float boostLimit = 100.0F;
// The arena's floor: x within ±arenaHalfWidth, y within ±arenaHalfLength (the back walls).
inline constexpr float arenaHalfWidth = 4096.0F;
inline constexpr float arenaHalfLength = 5120.0F;
// A match's length on its clock, and the frames a second of a scenario, a recording and a scripted
// session unless they say otherwise.
inline constexpr double matchLength = 300.0;
inline constexpr double defaultFrameRate = 60.0;

// The arena's six large boost pads, where a car takes one (3D distance from its location) and how
// long one is away once taken.
inline constexpr Vector largePadLocations[6] = {{3072, 4096, 73}, {-3072, 4096, 73}, {3584, 0, 73},
                                                {-3584, 0, 73},   {3072, -4096, 73}, {-3072, -4096, 73}};
inline constexpr float padPickupRadius = 208.0F;
inline constexpr float padRespawnSeconds = 10.0F;

// Where a camera following a car sits: this far behind it along its direction of travel, this high.
inline constexpr double followCameraDistance = 280.0;
inline constexpr double followCameraHeight = 110.0;

inline constexpr float startingBoost = 33.0F;
inline constexpr int teamCount = 2;

// Where a thing is and how it moves, as the scenario or the window last set it.
struct Motion {
    Vector location;
    Vector velocity;
    Rotator rotation;
};

class Car final : public pluginsdk::runtime::Car {
public:
    // `id` 0 is a car that is not in the match (a scenario's pickup at a place).
    Car(std::string name, Vector position, int team = 0, int id = 0) : carName(std::move(name)), team(team), carId(id) {
        motion.location = position;
    }

    Vector location() const override { return motion.location; }
    Vector velocity() const override { return motion.velocity; }
    Rotator rotation() const override { return motion.rotation; }
    const pluginsdk::runtime::Car* asCar() const override { return this; }
    float boostAmount() const override { return boost; }
    int teamNumber() const override { return team; }
    std::string ownerName() const override { return carName; }
    int id() const override { return carId; }

    const std::string& name() const { return carName; }
    void moveTo(Vector where) { motion.location = where; }
    void setMotion(const Motion& now) { motion = now; }
    // Any amount, clamped to 0 to 100.
    void setBoost(float amount);

private:
    std::string carName;
    int team;
    int carId;
    Motion motion;
    float boost = startingBoost;
};

inline constexpr float ballRadius = 92.75F;

class Ball final : public pluginsdk::runtime::Ball {
public:
    Vector location() const override { return motion.location; }
    Vector velocity() const override { return motion.velocity; }
    Rotator rotation() const override { return motion.rotation; }
    const pluginsdk::runtime::Car* asCar() const override { return nullptr; }
    float radius() const override { return ballRadius; }

    Motion motion{Vector{0.0F, 0.0F, ballRadius}, {}, {}};
};

// The game clock reads clock_start + simulated time, narrowed to float as the game reports it; the
// match clock counts down from its start with the same time, and overtime begins where it reaches 0.
class Match final : public pluginsdk::runtime::Server {
public:
    Match(const std::vector<std::unique_ptr<Car>>& cars, std::optional<Ball>& ball) : carList(cars), theBall(ball) {}

    Vector location() const override { return Vector{}; }
    Vector velocity() const override { return Vector{}; }
    Rotator rotation() const override { return Rotator{}; }
    const pluginsdk::runtime::Car* asCar() const override { return nullptr; }
    float secondsElapsed() const override { return static_cast<float>(clockStart + time); }
    std::vector<pluginsdk::runtime::Actor*> cars() const override;
    pluginsdk::runtime::Ball* ball() const override;
    int teamScore(int team) const override { return team >= 0 && team < teamCount ? score[team] : 0; }
    float secondsRemaining() const override;
    bool overtime() const override { return secondsRemaining() <= 0.0F; }

    double clockStart = 0.0;
    double time = 0.0;
    double matchSeconds = matchLength;  // on the match clock at time 0
    int score[teamCount] = {0, 0};

private:
    const std::vector<std::unique_ptr<Car>>& carList;  // the world's
    std::optional<Ball>& theBall;                      // the world's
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

struct Pad {
    Vector location;
    float radius = padPickupRadius;
    float respawn = padRespawnSeconds;
    float boost = boostLimit;  // what taking it adds to the car's amount
    double availableAt = 0.0;  // simulated time from which it can be taken again
};

// The arena's six large boost pads.
std::vector<Pad> largePads();

struct PickupEvent {
    Car* car;
    std::size_t pad;
};

class World {
public:
    World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    std::vector<std::unique_ptr<Car>> carList;  // stable addresses: plugins get car pointers

public:
    std::optional<Ball> ball{std::in_place};  // none in a match without a ball
    Match match{carList, ball};
    bool gameStatePresent = true;
    SceneCamera camera;
    std::vector<Pad> pads;

    // Ids are given in the order cars join, from 1.
    Car& addCar(std::string name, Vector position, int team = 0);
    Car* findCar(const std::string& name);
    const std::vector<std::unique_ptr<Car>>& cars() const { return carList; }

    // A car within an available pad's radius takes it, whatever boost it has: the pad goes away for
    // its respawn time and adds its boost to the car's, up to 100.
    std::vector<PickupEvent> takePads();
};

float distanceBetween(Vector a, Vector b);

}  // namespace simhost
