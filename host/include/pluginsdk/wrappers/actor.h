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
    // [any | value | empty when made with no argument]
    explicit ActorWrapper(pluginsdk::runtime::Actor* actor = nullptr);

    // False when the handle refers to nothing, or its call has ended; the caller must stop there.
    // [any | value | -]
    explicit operator bool() const;
    // [host | value | -]
    Vector GetLocation() const;  // world position
    // [host | value | -]
    Vector GetVelocity() const;  // world units per second; zero while the actor is held still
    // Where it faces, 65536 units per turn. A car on a scenario's path without a scripted rotation
    // faces along its motion (yaw only), and keeps facing that way when it stops; a coasting car
    // keeps the rotation it had or was given.
    // [host | value | -]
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
    // [any | value | empty when made with no argument]
    explicit CarWrapper(pluginsdk::runtime::Actor* car = nullptr);

    // Each throws std::logic_error, as an empty handle does, when the handle holds an actor that
    // is not a car.
    // [host | value | -]
    float GetBoostAmount() const;  // 0 to 100
    // [host | value | -]
    int GetTeamNum() const;  // 0 (blue), 1 (orange), or -1 for a car in no team
    // [host | value | -]
    std::string GetOwnerName() const;  // the driver's name
    // [host | value | -]
    int GetId() const;  // unique in the match, the same in every frame; 0 for a car not in it

    // Writes, as a practice tool makes them. Each takes effect at once (a read later in the same
    // call returns what was written) and the next tick of the simulation starts from it. A
    // location, velocity or rotation written to a car that follows a scenario's path takes it off
    // the path for the rest of the run: it coasts at its height, at its velocity's part along the
    // floor, slowing at 525 uu/s² to rest, and its location stops at the arena's walls. A car
    // driven by its inputs (a scenario's car with "controls", the player's car in `simhost play`)
    // takes a write as its state and drives on from it, by the car physics. A value with a NaN or
    // infinite component is refused with one error line naming the plugin and the call, and
    // changes nothing. Like every call here: on the host's thread, while the handle's
    // call lasts.
    // [host | - | -]
    void SetLocation(Vector location);
    // [host | - | -]
    void SetVelocity(Vector velocity);  // read back as written; the next tick keeps its part along the floor
    // [host | - | -]
    void SetRotation(Rotator rotation);
    // [host | - | -]
    void SetBoostAmount(float amount);  // clamped to 0 to 100

    // What the car's driver holds from now until the next call: a car driven by its inputs (a
    // scenario's car with "controls", the player's car in `play`) drives by them from the next
    // tick; a car on a path keeps them and drives by its path. Each axis is clamped to −1 to 1; an
    // input with a NaN axis is refused with one error line naming the plugin, and changes nothing.
    // [host | - | -]
    void SetInput(ControllerInput input);
    // [host | value | -]
    ControllerInput GetInput() const;  // as last set, clamped
    // On its wheels on the floor (a car on a path or coasting: at the floor's height, 17 uu).
    // [host | value | -]
    bool IsOnGround() const;
    // [host | value | -]
    Vector GetAngularVelocity() const;  // radians per second, in world axes; zero but for a car in the air

    // Two handles to one car are equal, whenever each was made; two empty handles are equal too.
    // Comparing reads nothing of the car, so it never throws.
    // [any | value | -]
    friend bool operator==(const CarWrapper& a, const CarWrapper& b) { return a.actor == b.actor; }

private:
    pluginsdk::runtime::Car& car() const;
};

// The match ball. Valid during the call in which ServerWrapper::GetBall returned it.
class PLUGINSDK_API BallWrapper : public ActorWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit BallWrapper(pluginsdk::runtime::Ball* ball = nullptr);

    // [host | value | -]
    float GetRadius() const;  // world units
    // [host | value | -]
    Vector GetAngularVelocity() const;  // radians per second; zero for a ball on a scenario's path

    // Writes take effect at once, as a car's do, under the same rules; a ball on a scenario's path
    // is simulated from the first write on. The velocity is capped at 6000 uu/s and the spin at
    // 6 rad/s, and a read returns the capped value.
    // [host | - | -]
    void SetLocation(Vector location);
    // [host | - | -]
    void SetVelocity(Vector velocity);
    // [host | - | -]
    void SetAngularVelocity(Vector spin);

    // The car that touched the ball last since the last kickoff, valid during this same call.
    // [host | call | maybe (no car touched it)]
    CarWrapper GetLastToucher() const;
    // The game time of that touch, as ServerWrapper::GetSecondsElapsed reads; below 0 when none.
    // [host | value | -]
    float GetLastTouchTime() const;

private:
    pluginsdk::runtime::Ball* liveBall() const;

    pluginsdk::runtime::Ball* ball;
};

// One of the arena's boost pads. Valid during the call in which ServerWrapper::GetBoostPads
// returned it, on the host's thread: kept past it, it tests false and every read throws
// std::logic_error, as an empty one does.
class PLUGINSDK_API BoostPadWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit BoostPadWrapper(pluginsdk::runtime::BoostPad* pad = nullptr);

    // [any | value | -]
    explicit operator bool() const;
    // [host | value | -]
    Vector GetLocation() const;
    // [host | value | -]
    float GetRadius() const;  // a car whose location is this near (in 3D) takes it
    // [host | value | -]
    float GetBoostAmount() const;  // what taking it gives, up to a car's 100
    // [host | value | -]
    bool IsAvailable() const;  // it can be taken now
    // [host | value | -]
    float GetSecondsUntilAvailable() const;  // 0 while available
    // [host | value | -]
    int GetIndex() const;  // its place in the arena's order, from 0

private:
    pluginsdk::runtime::BoostPad* live() const;

    pluginsdk::runtime::BoostPad* pad;
    std::uint64_t epoch;
    std::thread::id maker;
};

// The running match. Test it with operator bool before any other use: between
// matches the host hands out an empty one. Valid during the call in which
// GetCurrentGameState returned it.
class PLUGINSDK_API ServerWrapper : public ActorWrapper {
public:
    // [any | value | empty when made with no argument]
    explicit ServerWrapper(pluginsdk::runtime::Server* server = nullptr);

    // [host | value | -]
    float GetSecondsElapsed() const;  // game seconds, rising during a match
    // Every car in the match, each valid during this same call only.
    // [host | call | never (may hold no car)]
    std::vector<CarWrapper> GetCars() const;
    // [host | call | maybe]
    BallWrapper GetBall() const;  // empty (tests false) when the match has no ball
    // [host | value | -]
    int GetTeamScore(int team) const;  // goals of team 0 or 1; 0 for any other team number
    // The match clock in seconds, counting down to 0; it stays 0 in overtime.
    // [host | value | -]
    float GetSecondsRemaining() const;
    // [host | value | -]
    bool IsOvertime() const;  // the clock has run out
    // Every pad of the arena, in its order (the six large ones first), each valid during this same
    // call only; empty in an arena without pads.
    // [host | call | never (may hold no pad)]
    std::vector<BoostPadWrapper> GetBoostPads() const;
    // The centre of `team`'s goal mouth on its goal line: (0, −5120, 321.3875) for team 0 (blue),
    // (0, 5120, 321.3875) for team 1 (orange), (0, 0, 0) for any other number.
    // [host | value | -]
    Vector GetGoalLocation(int team) const;
    // Where `team`'s cars start a kickoff, each facing the ball: for team 0 (blue) (−2048, −2560),
    // (2048, −2560), (−256, −3840), (256, −3840), (0, −4608), at the height 17 of a car on the
    // floor; for team 1 (orange) the same with x and y negated; none for any other number.
    // [host | value | -]
    std::vector<Vector> GetKickoffSpots(int team) const;
    // A kickoff's countdown runs: the ball waits at the centre and the cars driven by their inputs
    // on their spots, their inputs waiting.
    // [host | value | -]
    bool IsInCountdown() const;
    // [host | value | -]
    float GetCountdownSeconds() const;  // what is left of the countdown, from 3 down; 0 outside one

private:
    pluginsdk::runtime::Server* liveServer() const;

    pluginsdk::runtime::Server* server;
};
