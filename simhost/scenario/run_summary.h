// The human summary of a run: for each arena pad, when a countdown was first
// and last drawn over it. A draw belongs to the pad whose projection its text
// is centred on.
#pragma once

#include <optional>
#include <ostream>
#include <vector>

#include "canvas/recording_canvas.h"
#include "game/world.h"

namespace simhost {

class RunSummary {
public:
    void record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world);
    void print(std::ostream& out, const World& world) const;

private:
    struct PadDraws {
        std::optional<double> first;
        double last = 0.0;
        std::size_t frames = 0;
        std::size_t lastFrame = 0;
    };

    std::vector<PadDraws> perPad;
    std::size_t elsewhere = 0;
    std::size_t drawCalls = 0;
};

}  // namespace simhost
