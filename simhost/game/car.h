// A car of the match, moved by its kind: on a path, driven by its caller, controlled (driven by
// its inputs, under car physics), or coasting after a write (the world steps it: game/world.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "game/body.h"
#include "game/car_path.h"
#include "game/car_physics.h"
#include "pluginsdk/runtime.h"

namespace simhost {

// A coasting car (one a write took off its course) slows at this along the floor.
inline constexpr double coastingDeceleration = 525.0;

// A car driven by its inputs: its body, its timeline of inputs and how far along it is.
struct CarControls {
    CarBody body;
    std::vector<ControlPoint> timeline;
    std::size_t nextPoint = 0;  // the first point not yet reached
    std::optional<int> kickoffSpot;
    bool rotationWritten = false;  // since its last tick: it reads back as written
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
    Rotator rotation() const override;
    pluginsdk::runtime::Car* asCar() override { return this; }
    float boostAmount() const override { return boost; }
    int teamNumber() const override { return team; }
    std::string ownerName() const override { return carName; }
    int id() const override { return carId; }
    void setLocation(Vector location) override;
    void setVelocity(Vector velocity) override;
    void setRotation(Rotator rotation) override;
    void setBoostAmount(float amount) override;
    void setInput(ControllerInput input) override;
    ControllerInput input() const override { return held; }
    bool onGround() const override;
    Vector angularVelocity() const override;

    const std::string& name() const { return carName; }
    // A controlled car's rotation is its body's (rotation()), not this one's.
    const Motion& currentMotion() const { return motion; }
    void moveTo(Vector where) { motion.location = where; }
    void setMotion(const Motion& now) { motion = now; }
    // Any amount, clamped to 0 to 100.
    void setBoost(float amount);
    // How the car moves between frames, by its kind: on a path (the world places it along the path
    // at every tick), driven (its caller sets its pose for each frame, and the world moves it there
    // from its pose at the last frame across the frame's ticks), either of which coasts after a
    // write; or controlled (the world ticks its physics from its inputs, and a write is its state).
    const CarScript* path() const { return course ? &*course : nullptr; }
    bool controlled() const { return controls.has_value(); }
    bool driven() const { return !course && !controls; }
    const CarBody* body() const { return controls ? &controls->body : nullptr; }
    // Controlled: its driver holds `input` from the tick at time `t` on (no earlier than its
    // timeline's last point), as a scenario's control point at `t` would say. Nothing for a car
    // that no inputs drive.
    void holdFrom(double t, ControllerInput input);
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
    // Controlled: tick `n` of its physics, with the inputs its timeline gives by then.
    void tickControls(long long n);
    // Controlled: its velocity changed by a hit of the ball.
    void kick(Vec3 change);
    // Controlled: the spot of its team's `count` it names for a kickoff, if it names one of them.
    std::optional<std::size_t> ownKickoffSpot(std::size_t count) const {
        const std::optional<int> own = controls ? controls->kickoffSpot : std::nullopt;
        if (!own || *own < 0 || static_cast<std::size_t>(*own) >= count) return std::nullopt;
        return static_cast<std::size_t>(*own);
    }
    // Controlled: at rest on `spot`, facing the centre, with a kickoff's boost.
    void placeForKickoff(Vector spot);
    // Controlled, in a countdown: its timeline's inputs reached by tick `n` wait, the car unmoved.
    void waitForRound(long long n);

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
    std::optional<CarControls> controls;     // controlled
    ControllerInput held;                    // what its driver holds, as last set
    bool touchingBall = false;               // at the last tick
};

}  // namespace simhost
