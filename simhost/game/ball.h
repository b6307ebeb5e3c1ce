// The match ball as plugins read and write it: on a scenario's path, or simulated.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "game/ball_physics.h"
#include "game/body.h"
#include "pluginsdk/runtime.h"

namespace simhost {

class Car;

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
    pluginsdk::runtime::Actor* lastToucher() const override;
    float lastTouchTime() const override { return touchedAt; }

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
    std::optional<std::size_t> tick(std::span<CarHitbox> cars, bool hits);
    // A car's touch at game time `at` (the clock plugins read), or none since a kickoff.
    void noteTouch(Car* car, float at) {
        touchedBy = car;
        touchedAt = at;
    }
    void forgetTouches() { noteTouch(nullptr, -1.0F); }
    Car* toucher() const { return touchedBy; }

private:
    void startSimulating();
    void publish();  // the simulated state as the plugins read it

    Motion motion{Vector{0.0F, 0.0F, ballRadius}, {}, {}};
    BallState state;
    bool simulating = true;
    std::uint64_t changes = 1;
    const RefusedWrite* refused;
    Car* touchedBy = nullptr;
    float touchedAt = -1.0F;
};

}  // namespace simhost
