// Handles to things in the world. A handle is a value: copying it copies the
// reference, not the thing, and it is valid only during the host call that
// produced it (the hook that received the car, the drawable or hook during
// which GetCurrentGameState was read), on the host's thread. A handle kept past
// that call tests false; using it, an empty one, or one from another thread
// throws std::logic_error.
#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include "pluginsdk/export.h"
#include "pluginsdk/runtime.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API ActorWrapper {
public:
    explicit ActorWrapper(pluginsdk::runtime::Actor* actor = nullptr);

    // False when the handle refers to nothing, or its call has ended; the caller must stop there.
    explicit operator bool() const;
    Vector GetLocation() const;  // world position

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

private:
    pluginsdk::runtime::Server* server;
};
