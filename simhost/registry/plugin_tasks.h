// Callbacks plugins asked to have run later: SetTimeout's at a game time,
// Execute's at the start of the next frame. They run at the start of a frame,
// in the order they were set, each once; each remembers its plugin so that an
// unload drops exactly that plugin's callbacks not yet run.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <unordered_map>

namespace simhost {

// How many callbacks one plugin may have waiting: a timeout that sets two more each time it runs
// must not take the machine's memory.
inline constexpr std::size_t pendingTaskLimit = 1000;

class PluginTasks {
public:
    // `due`: the game time from which it may run; none for the next frame, whatever its time.
    // False, and nothing kept, when `owner` already has pendingTaskLimit callbacks waiting.
    bool add(std::function<void()> callback, std::optional<double> due, const void* owner);
    std::size_t pendingOf(const void* owner) const;
    // Runs, in the order they were set, the callbacks set before this call that are due at `now`.
    // One a callback sets waits for a later call.
    void runDue(double now);
    void releaseOwner(const void* owner);
    std::size_t size() const { return tasks.size(); }

private:
    struct Task {
        std::function<void()> callback;
        std::optional<double> due;
        const void* owner;
        bool done = false;
    };
    void dropDone();

    std::deque<Task> tasks;
    std::unordered_map<const void*, std::size_t> pending;  // not done, by owner
    bool running = false;
};

}  // namespace simhost
