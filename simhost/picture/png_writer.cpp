/*
 * Hands frames to a bounded queue of four that one worker thread per hardware core drains, each
 * worker encoding with writeFramePng. The first error is stored under failureLock, and the failing
 * worker abandons the queue and stops. add reports that error before queuing, or when a push is
 * refused. finish closes the queue and joins every worker, and the destructor calls it.
 */
#include "picture/png_writer.h"

#include <algorithm>

namespace simhost {

namespace {

constexpr std::size_t queueLength = 4;

}  // namespace

PngWriter::PngWriter() : queue(queueLength) {
    // hardware_concurrency may return 0, so max ensures at least one worker starts.
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i) workers.emplace_back([this] { writeQueued(); });
}

PngWriter::~PngWriter() { finish(); }

std::optional<std::string> PngWriter::firstFailure() {
    const std::lock_guard<std::mutex> held(failureLock);
    return failure;
}

void PngWriter::writeQueued() {
    while (auto next = queue.pop()) {
        if (auto problem = writeFramePng(next->first, next->second)) {
            {
                const std::lock_guard<std::mutex> held(failureLock);
                if (!failure) failure = std::move(problem);
            }
            queue.abandon();
            return;
        }
    }
}

std::optional<std::string> PngWriter::add(FrameImage image, std::filesystem::path file) {
    if (auto failed = firstFailure()) return failed;
    std::pair<FrameImage, std::filesystem::path> item(std::move(image), std::move(file));
    if (!queue.push(item)) return firstFailure();
    return std::nullopt;
}

std::optional<std::string> PngWriter::finish() {
    queue.close();
    for (std::thread& worker : workers) {
        if (worker.joinable()) worker.join();
    }
    return firstFailure();
}

}  // namespace simhost
