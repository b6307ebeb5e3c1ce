// Hooks on game functions, keyed by the full function name. Each remembers
// which plugin registered it so that an unload drops exactly that plugin's hooks.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <string_view>

#include "pluginsdk/runtime.h"

namespace simhost {

class HookRegistry {
public:
    void add(std::string functionName, pluginsdk::runtime::EventCallback callback, const void* owner);
    void addWithCaller(std::string functionName, pluginsdk::runtime::CallerEventCallback callback, const void* owner);

    // Runs every hook on that function, in registration order. Hooks without a
    // caller get the name only; hooks with one get the caller, which may be null.
    void fire(std::string_view functionName, pluginsdk::runtime::Actor* caller = nullptr);

    // Drops the owner's hooks at once, also in a firing under way (its plugin is being unloaded).
    void releaseOwner(const void* owner);
    // The owner's hooks on one function stop from the next firing on: a hook that unhooks during a
    // firing does not keep the owner's later hooks on that function from hearing this one.
    void unhook(const void* owner, const std::string& functionName);
    std::size_t size() const { return hooks.size(); }

    // The functions this host will fire, so that a hook on any other name can be reported:
    // it would never run, which a plugin author wants to hear about rather than find out.
    void declareFired(std::string functionName) { fired.insert(std::move(functionName)); }
    bool isFired(const std::string& functionName) const { return fired.count(functionName) != 0; }
    // How many hooks are on functions this host never fires.
    std::size_t unfiredCount() const;

private:
    struct Hook {
        std::string functionName;
        pluginsdk::runtime::EventCallback plain;
        pluginsdk::runtime::CallerEventCallback withCaller;
        const void* owner;
        bool dropped = false;   // kept until no hook runs: one may be dropping itself
        bool retiring = false;  // dropped once the firing under way has ended
    };
    void sweep();

    std::deque<Hook> hooks;  // a deque: callbacks may add more while one of them runs
    int firing = 0;
    bool sweepDeferred = false;  // hooks were dropped or retired while they fired
    std::set<std::string> fired;
};

}  // namespace simhost
