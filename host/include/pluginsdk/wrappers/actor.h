// Handles to things in the world. A handle is a value: copying it copies the
// reference, not the thing, and it is valid only during the host call that
// produced it (the hook that received the car, the drawable or hook during
// which GetCurrentGameState was read), on the host's thread. A handle kept past
// that call tests false; using it, an empty one, or one from another thread
// throws std::logic_error.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "pluginsdk/export.h"
#include "pluginsdk/handles.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API ActorWrapper {
public:
    explicit ActorWrapper(pluginsdk::runtime::Actor* actor = nullptr);

    // False when the handle refers to nothing, or its call has ended; the caller must stop there.
    explicit operator bool() const;
    Vector GetLocation() const;  // world position
    Vector GetVelocity() const;  // world units per second; zero while the actor is held still
    // Where it faces, 65536 units per turn. A car without a scripted rotation faces along its motion
    // (yaw only), and keeps facing that way when it stops.
    Rotator GetRotation() const;

protected:
    ActorWrapper(pluginsdk::runtime::Actor* actor, const char* kind);
    // The actor, or std::logic_error when the handle is empty or its call has ended.
    pluginsdk::runtime::Actor* live() const;

    pluginsdk::runtime::Actor* actor;
    const char* kind;     // the handle's class name, for its error messages
    std::uint64_t epoch;  // the plugin call it was made in
    std::thread::id maker;
};

// A car in the match. Every car, whoever drives it, is a CarWrapper. Valid
// during the call that passed it, never after.
class PLUGINSDK_API CarWrapper : public ActorWrapper {
public:
    explicit CarWrapper(pluginsdk::runtime::Actor* car = nullptr);

    // Each throws std::logic_error, as an empty handle does, when the handle holds an actor that
    // is not a car.
    float GetBoostAmount() const;      // 0 to 100
    int GetTeamNum() const;            // 0 (blue) or 1 (orange)
    std::string GetOwnerName() const;  // the driver's name
    int GetId() const;                 // unique in the match, the same in every frame; 0 for a car not in it

    // Two handles to one car are equal, whenever each was made; two empty handles are equal too.
    // Comparing reads nothing of the car, so it never throws.
    friend bool operator==(const CarWrapper& a, const CarWrapper& b) { return a.actor == b.actor; }

private:
    const pluginsdk::runtime::Car& car() const;
};

// The match ball. Valid during the call in which ServerWrapper::GetBall returned it.
class PLUGINSDK_API BallWrapper : public ActorWrapper {
public:
    explicit BallWrapper(pluginsdk::runtime::Ball* ball = nullptr);

    float GetRadius() const;  // world units

private:
    pluginsdk::runtime::Ball* ball;
};

// The running match. Test it with operator bool before any other use: between
// matches the host hands out an empty one. Valid during the call in which
// GetCurrentGameState returned it.
class PLUGINSDK_API ServerWrapper : public ActorWrapper {
public:
    explicit ServerWrapper(pluginsdk::runtime::Server* server = nullptr);

    float GetSecondsElapsed() const;  // game seconds, rising during a match
    // Every car in the match, each valid during this same call only.
    std::vector<CarWrapper> GetCars() const;
    BallWrapper GetBall() const;       // empty (tests false) when the match has no ball
    int GetTeamScore(int team) const;  // goals of team 0 or 1; 0 for any other team number
    // The match clock in seconds, counting down to 0; it stays 0 in overtime.
    float GetSecondsRemaining() const;
    bool IsOvertime() const;  // the clock has run out

private:
    pluginsdk::runtime::Server* server;
};
