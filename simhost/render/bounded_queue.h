// Work handed from the thread that makes it to the threads that do it (frames
// to a PNG writer, converted frames to the video encoder), at most `capacity`
// items at a time: the maker waits while the queue is full, so a slow consumer
// bounds the memory a run uses, not the run's length.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

namespace simhost {

template <typename Item>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : capacity(capacity) {}

    // Waits for room, then takes the item. False once the queue is closed; the item then stays the caller's.
    bool push(Item& item) {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return items.size() < capacity || closed; });
        if (closed) return false;
        items.push_back(std::move(item));
        held.unlock();
        changed.notify_all();
        return true;
    }

    // Waits for an item. Nothing once the queue is closed and what was in it has been taken.
    std::optional<Item> pop() {
        std::unique_lock<std::mutex> held(lock);
        changed.wait(held, [&] { return !items.empty() || closed; });
        if (items.empty()) return std::nullopt;
        std::optional<Item> next(std::move(items.front()));
        items.pop_front();
        held.unlock();
        changed.notify_all();
        return next;
    }

    // No more pushes; pops take what is left, then nothing.
    void close() {
        {
            const std::lock_guard<std::mutex> held(lock);
            closed = true;
        }
        changed.notify_all();
    }

    // Closes the queue and hands back what was still in it, for the caller to drop (after a failure).
    std::deque<Item> abandon() {
        std::deque<Item> left;
        {
            const std::lock_guard<std::mutex> held(lock);
            closed = true;
            left.swap(items);
        }
        changed.notify_all();
        return left;
    }

private:
    const std::size_t capacity;
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Item> items;
    bool closed = false;
};

}  // namespace simhost
