#include "game/world.h"

#include <cmath>

namespace simhost {

std::vector<Pad> largePads() {
    std::vector<Pad> pads;
    for (const Vector location : largePadLocations) pads.push_back(Pad{location});
    return pads;
}

float distanceBetween(Vector a, Vector b) {
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    const double dz = static_cast<double>(a.Z) - b.Z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

CameraPose defaultView() {
    const Vector from{0.0F, -5000.0F, 400.0F};
    return CameraPose{from, aimAt(from, Vector{0.0F, 0.0F, 0.0F}), 90.0F};
}

void Car::setBoost(float amount) {
    // NaN compares false both ways: it becomes an empty tank, not a NaN the plugins would read.
    boost = amount > boostLimit ? boostLimit : (amount >= 0.0F ? amount : 0.0F);
}

pluginsdk::runtime::Ball* Match::ball() const { return theBall ? &*theBall : nullptr; }

float Match::secondsRemaining() const {
    const double remaining = matchSeconds - time;
    return remaining > 0.0 ? static_cast<float>(remaining) : 0.0F;
}

std::vector<pluginsdk::runtime::Actor*> Match::cars() const {
    std::vector<pluginsdk::runtime::Actor*> result;
    for (const auto& car : carList) result.push_back(car.get());
    return result;
}

World::World() : pads(largePads()) {}

Car& World::addCar(std::string name, Vector position, int team) {
    const int id = static_cast<int>(carList.size()) + 1;
    carList.push_back(std::make_unique<Car>(std::move(name), position, team, id));
    return *carList.back();
}

Car* World::findCar(const std::string& name) {
    for (const auto& car : carList) {
        if (car->name() == name) return car.get();
    }
    return nullptr;
}

std::vector<PickupEvent> World::takePads() {
    std::vector<PickupEvent> taken;
    for (std::size_t i = 0; i < pads.size(); ++i) {
        Pad& pad = pads[i];
        if (match.time < pad.availableAt) continue;
        for (const auto& car : carList) {
            if (distanceBetween(car->location(), pad.location) <= pad.radius) {
                pad.availableAt = match.time + pad.respawn;
                car->setBoost(car->boostAmount() + pad.boost);
                taken.push_back(PickupEvent{car.get(), i});
                break;
            }
        }
    }
    return taken;
}

}  // namespace simhost
