// Rendered frames written to PNG files on threads of their own (one a core:
// compressing is most of the work), so that the frame loop renders the next
// frames while these are compressed. The first failure is kept and ends the
// writing.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "backend/render_backend.h"
#include "picture/png_renderer.h"
#include "render/bounded_queue.h"

namespace simhost {

class PngWriter final : public FrameFiles {
public:
    PngWriter();
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    ~PngWriter() override;  // finishes

    // Queues the file; waits while the queue is full. The reason once a write has failed.
    std::optional<std::string> add(FrameImage image, std::filesystem::path file) override;
    // Writes what is queued; the first failure, if any.
    std::optional<std::string> finish() override;

private:
    void writeQueued();
    std::optional<std::string> firstFailure();

    BoundedQueue<std::pair<FrameImage, std::filesystem::path>> queue;
    std::mutex failureLock;
    std::optional<std::string> failure;  // the first, under failureLock
    std::vector<std::thread> workers;
};

}  // namespace simhost
