#include "registry/plugin_tasks.h"

#include <utility>

namespace simhost {

bool PluginTasks::add(std::function<void()> callback, std::optional<double> due, const void* owner) {
    std::size_t& count = pending[owner];
    if (count >= pendingTaskLimit) return false;
    tasks.push_back(Task{std::move(callback), due, owner});
    ++count;
    return true;
}

std::size_t PluginTasks::pendingOf(const void* owner) const {
    const auto found = pending.find(owner);
    return found == pending.end() ? 0 : found->second;
}

void PluginTasks::dropDone() {
    std::erase_if(tasks, [](const Task& task) { return task.done; });
}

void PluginTasks::runDue(double now) {
    running = true;
    // Up to the count at entry: callbacks set from here on are for a later frame.
    const std::size_t count = tasks.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (tasks[i].done || (tasks[i].due && *tasks[i].due > now)) continue;
        tasks[i].done = true;
        if (auto& count = pending[tasks[i].owner]; count > 0) --count;
        // Moved out first: the callback may set more, which may move the deque's elements.
        const std::function<void()> callback = std::move(tasks[i].callback);
        callback();
    }
    running = false;
    dropDone();
}

void PluginTasks::releaseOwner(const void* owner) {
    for (Task& task : tasks) {
        if (task.owner == owner) task.done = true;
    }
    pending.erase(owner);
    if (!running) dropDone();
}

}  // namespace simhost
