// The window's frame inspector (F3): the game clock and the camera pose, this
// frame's draw list (plugin, text, position, scale, colour) with the selected
// draw outlined in the view, and a tab of the console variables, live, with
// their bounds. In the scene it can show each pad's pickup radius and, for a
// selected draw made over a pad, the world point it was projected from.
// Pausing and stepping are the session's; the inspector shows and asks.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>

#include <imgui.h>

#include "canvas/recording_canvas.h"
#include "core/host.h"

namespace simhost {

class FrameExaminer {
public:
    // The inspector's window. `paused` and `step` are the session's: a click sets them.
    // The first time it shows a frame with draws after being opened, it reports that list on `out`.
    void draw(Host& host, const RecordingCanvas& canvas, std::size_t frame, bool& paused, bool& step, bool* open,
              std::ostream& out);
    // The scene overlays, drawn over the view into `list`.
    void drawOverlays(ImDrawList& list, const Host& host, const RecordingCanvas& canvas) const;
    void closed() { reported = false; }

private:
    void drawList(const RecordingCanvas& canvas);
    void variables(Host& host) const;
    void match(const World& world) const;  // the score, the clock, the ball, every pad and every car
    void pads(const World& world) const;

    std::optional<std::size_t> selected;
    bool showRadii = false;
    bool showSource = true;
    bool reported = false;
};

}  // namespace simhost
