/*
 * Plays one frame: advances the player to t, draws the host onto the canvas, and appends the
 * frame's draw-log lines in one write when a log is wanted. It returns whether flushing the logs
 * succeeded.
 */
#include "scenario/frame_step.h"

#include "frame.h"
#include "scenario/draw_log.h"

namespace simhost {

bool stepFrame(ScenarioPlayer& player, std::size_t frame, double t, ViewFrom view, RecordingCanvas& canvas,
               RunLogs& logs, std::ostream& err) {
    player.advanceTo(t, view == ViewFrom::Scenario);
    drawFrame(player.host(), canvas);
    if (logs.drawLog.wanted()) {
        std::string lines;
        for (const DrawCall& call : canvas.calls()) appendDrawLogLine(lines, frame, t, call);
        logs.drawLog.write(lines);
    }
    return logs.flush(err);
}

}  // namespace simhost
