// The simulated game: the match and its clock, the cars, the camera and the
// arena's replaceable pads. Plain state; the scenario runner and the window
// move it, and plugins read it through the runtime interfaces.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas/projection.h"
#include "pluginsdk/runtime.h"

namespace simhost {

class Car final : public pluginsdk::runtime::Actor {
public:
    Car(std::string name, Vector position) : carName(std::move(name)), position(position) {}

    Vector location() const override { return position; }
    const std::string& name() const { return carName; }
    void moveTo(Vector where) { position = where; }

private:
    std::string carName;
    Vector position;
};

// The game clock reads clock_start + simulated time, narrowed to float as the game reports it.
class Match final : public pluginsdk::runtime::Server {
public:
    explicit Match(const std::vector<std::unique_ptr<Car>>& cars) : carList(cars) {}

    Vector location() const override { return Vector{}; }
    float secondsElapsed() const override { return static_cast<float>(clockStart + time); }
    std::vector<pluginsdk::runtime::Actor*> cars() const override;

    double clockStart = 0.0;
    double time = 0.0;

private:
    const std::vector<std::unique_ptr<Car>>& carList;  // the world's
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

// The arena's six large boost pads, where a car takes one (3D distance from its location) and how
// long one is away once taken.
inline constexpr Vector largePadLocations[6] = {{3072, 4096, 73}, {-3072, 4096, 73}, {3584, 0, 73},
                                                {-3584, 0, 73},   {3072, -4096, 73}, {-3072, -4096, 73}};
inline constexpr float padPickupRadius = 208.0F;
inline constexpr float padRespawnSeconds = 10.0F;

// Where a camera following a car sits: this far behind it along its direction of travel, this high.
inline constexpr double followCameraDistance = 280.0;
inline constexpr double followCameraHeight = 110.0;

struct Pad {
    Vector location;
    float radius = padPickupRadius;
    float respawn = padRespawnSeconds;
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
    Match match{carList};
    bool gameStatePresent = true;
    SceneCamera camera;
    std::vector<Pad> pads;

    Car& addCar(std::string name, Vector position);
    Car* findCar(const std::string& name);
    const std::vector<std::unique_ptr<Car>>& cars() const { return carList; }

    // A car within an available pad's radius takes it; the pad goes away for its respawn time.
    std::vector<PickupEvent> takePads();
};

float distanceBetween(Vector a, Vector b);

}  // namespace simhost
