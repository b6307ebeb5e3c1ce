// The human summary of a run: per plugin, how much it drew, what, and in which
// frames; and for draws centred on an arena pad's projection (where an overlay
// over the pads draws), when each pad had something drawn over it.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "canvas/recording_canvas.h"
#include "game/world.h"

namespace simhost {

class RunSummary {
public:
    // The plugins loaded, in load order: each gets its lines even when it drew nothing.
    explicit RunSummary(const std::vector<std::string>& plugins);

    void record(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world);
    void print(std::ostream& out, const World& world) const;
    // The plugins loaded or seen drawing, in that order.
    std::vector<std::string> pluginNames() const;

private:
    struct PluginDraws {
        std::string name;
        std::size_t draws = 0;
        std::size_t frames = 0;
        std::vector<std::string> texts;  // the first few distinct ones
        bool moreTexts = false;
        std::size_t shapes = 0;                                  // lines, boxes and fills
        std::vector<std::pair<std::size_t, std::size_t>> spans;  // the first few stretches of frames with draws
        std::size_t stretches = 0;
        std::optional<std::size_t> lastFrame;
    };
    struct PadDraws {
        std::optional<double> first;
        double last = 0.0;
        std::size_t frames = 0;
        std::size_t lastFrame = 0;
    };

    PluginDraws& drawsOf(const std::string& plugin);
    void recordPad(std::size_t frame, double t, const RecordingCanvas& canvas, const World& world,
                   const DrawCall& call);

    std::vector<PluginDraws> perPlugin;
    std::vector<PadDraws> perPad;
    std::size_t onPads = 0;
    std::size_t elsewhere = 0;
};

}  // namespace simhost
