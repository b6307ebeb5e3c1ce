// Callbacks plugins asked to have run later: SetTimeout's at a game time,
// Execute's at the start of the next frame. They run at the start of a frame,
// in the order they were set, each once; each remembers its plugin so that an
// unload drops exactly that plugin's callbacks not yet run.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace simhost {

class PluginTasks {
public:
    // `due`: the game time from which it may run; none for the next frame, whatever its time.
    void add(std::function<void()> callback, std::optional<double> due, const void* owner);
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
    std::deque<Task> tasks;
    bool running = false;
};

}  // namespace simhost
