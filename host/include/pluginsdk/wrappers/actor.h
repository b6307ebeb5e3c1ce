// Handles to things in the world. A handle is a value: copying it copies the
// reference, not the thing, and it is valid only during the host call that
// produced it. Using an empty handle throws std::logic_error.
#pragma once

#include "pluginsdk/export.h"
#include "pluginsdk/runtime.h"
#include "pluginsdk/value_types.h"

class PLUGINSDK_API ActorWrapper {
public:
    explicit ActorWrapper(pluginsdk::runtime::Actor* actor = nullptr);

    // False when the handle refers to nothing; the caller must stop there.
    explicit operator bool() const;
    Vector GetLocation() const;  // world position

protected:
    pluginsdk::runtime::Actor* actor;
};

// A car in the match. Every car, whoever drives it, is a CarWrapper.
class PLUGINSDK_API CarWrapper : public ActorWrapper {
public:
    explicit CarWrapper(pluginsdk::runtime::Actor* car = nullptr);
};

// The running match. Test it with operator bool before any other use: between
// matches the host hands out an empty one.
class PLUGINSDK_API ServerWrapper : public ActorWrapper {
public:
    explicit ServerWrapper(pluginsdk::runtime::Server* server = nullptr);

    float GetSecondsElapsed() const;  // game seconds, rising during a match

private:
    pluginsdk::runtime::Server* server;
};
