// Console lines plugins asked to run (executeCommand). They wait for the
// plugin call that queued them to return, so that a command may even unload
// the plugin that sent it; the host runs them in the order queued.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <utility>

namespace simhost {

struct QueuedCommand {
    std::string command;
    bool echo = true;  // written to the console as "> COMMAND" before it runs
};

class CommandQueue {
public:
    void push(QueuedCommand command) { waiting.push_back(std::move(command)); }
    std::optional<QueuedCommand> take() {
        if (waiting.empty()) return std::nullopt;
        QueuedCommand next = std::move(waiting.front());
        waiting.pop_front();
        return next;
    }
    std::size_t size() const { return waiting.size(); }
    void clear() { waiting.clear(); }

private:
    std::deque<QueuedCommand> waiting;
};

}  // namespace simhost
