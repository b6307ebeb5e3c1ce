#include "registry/hook_registry.h"

#include <utility>

namespace simhost {

void HookRegistry::add(std::string functionName, pluginsdk::runtime::EventCallback callback, const void* owner) {
    hooks.push_back(Hook{std::move(functionName), std::move(callback), {}, owner});
}

void HookRegistry::addWithCaller(std::string functionName, pluginsdk::runtime::CallerEventCallback callback,
                                 const void* owner) {
    hooks.push_back(Hook{std::move(functionName), {}, std::move(callback), owner});
}

// Each hook gets a name of its own, made only for the hooks on it: the caller's needs none.
void HookRegistry::fire(std::string_view functionName, pluginsdk::runtime::Actor* caller) {
    // Up to the count at entry: a hook may register further hooks, which run from the next firing.
    const std::size_t count = hooks.size();
    ++firing;
    for (std::size_t i = 0; i < count; ++i) {
        if (hooks[i].dropped || hooks[i].functionName != functionName) continue;
        if (hooks[i].withCaller) {
            hooks[i].withCaller(caller, nullptr, std::string(functionName));
        } else {
            hooks[i].plain(std::string(functionName));
        }
    }
    --firing;
    if (sweepDeferred) sweep();
}

void HookRegistry::releaseOwner(const void* owner) {
    for (Hook& hook : hooks) hook.dropped = hook.dropped || hook.owner == owner;
    sweep();
}

void HookRegistry::unhook(const void* owner, const std::string& functionName) {
    for (Hook& hook : hooks)
        hook.retiring = hook.retiring || (hook.owner == owner && hook.functionName == functionName);
    sweep();
}

std::size_t HookRegistry::unfiredCount() const {
    std::size_t count = 0;
    for (const Hook& hook : hooks) count += !hook.dropped && !isFired(hook.functionName) ? 1 : 0;
    return count;
}

void HookRegistry::sweep() {
    sweepDeferred = firing != 0;
    if (sweepDeferred) return;
    std::erase_if(hooks, [](const Hook& hook) { return hook.dropped || hook.retiring; });
}

}  // namespace simhost
