/*
 * Writes frames to PNG files on one worker thread per hardware core, fed through a queue of at
 * most four frames under one mutex and condition variable. add blocks while the queue is full. The
 * first write failure is kept and empties the queue, which stops every worker, and each later add
 * returns that failure. finish marks the writer as closing, lets the workers drain what is left,
 * joins them and returns any failure.
 */
#include "render/png_writer.h"

#include <algorithm>

namespace simhost {

namespace {

constexpr std::size_t queueLength = 4;

}  // namespace

PngWriter::PngWriter() {
    // hardware_concurrency may report 0, so at least one worker is started.
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) workers.emplace_back([this] { writeQueued(); });
}

PngWriter::~PngWriter() { finish(); }

void PngWriter::writeQueued() {
    for (;;) {
        std::pair<FrameImage, std::filesystem::path> next;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return !queue.empty() || closing; });
            // Exits only once the queue is empty; while closing, items still queued are written
            // first.
            if (queue.empty()) return;
            next = std::move(queue.front());
            queue.pop_front();
        }
        changed.notify_all();
        if (auto problem = writeFramePng(next.first, next.second)) {
            const std::lock_guard<std::mutex> held(lock);
            if (!failure) failure = std::move(problem);
            queue.clear();
            closing = true;
            changed.notify_all();
            return;
        }
    }
}

std::optional<std::string> PngWriter::add(FrameImage image, std::filesystem::path file) {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return queue.size() < queueLength || failure; });
    if (failure) return failure;
    queue.emplace_back(std::move(image), std::move(file));
    held.unlock();
    changed.notify_all();
    return std::nullopt;
}

std::optional<std::string> PngWriter::finish() {
    {
        const std::lock_guard<std::mutex> held(lock);
        closing = true;
    }
    changed.notify_all();
    for (std::thread& worker : workers) {
        // The joinable check makes a second finish call, such as the one in the destructor, do
        // nothing.
        if (worker.joinable()) worker.join();
    }
    return failure;
}

}  // namespace simhost
