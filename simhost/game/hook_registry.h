// Hooks on game functions, keyed by the full function name. Each remembers
// which plugin registered it so that an unload drops exactly that plugin's hooks.
#pragma once

#include <deque>
#include <string>

#include "pluginsdk/runtime.h"

namespace simhost {

class HookRegistry {
public:
    void add(std::string functionName, pluginsdk::runtime::EventCallback callback, const void* owner);
    void addWithCaller(std::string functionName, pluginsdk::runtime::CallerEventCallback callback, const void* owner);

    // Runs every hook on that function, in registration order. Hooks without a
    // caller get the name only; hooks with one get the caller, which may be null.
    void fire(const std::string& functionName, pluginsdk::runtime::Actor* caller = nullptr);

    void releaseOwner(const void* owner);
    std::size_t size() const { return hooks.size(); }

private:
    struct Hook {
        std::string functionName;
        pluginsdk::runtime::EventCallback plain;
        pluginsdk::runtime::CallerEventCallback withCaller;
        const void* owner;
    };
    std::deque<Hook> hooks;  // a deque: callbacks may add more while one of them runs
};

}  // namespace simhost
