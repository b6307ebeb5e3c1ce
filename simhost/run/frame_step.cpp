/*
 * Plays one frame: advances the player to t, draws into the recording canvas, then builds the
 * frame's log lines once and writes that same text to both the draw log and the expected-draws
 * log; returns whether the logs flushed.
 */
#include "run/frame_step.h"

#include "core/frame.h"
#include "loader/crash_report.h"
#include "run/draw_log.h"

namespace simhost {

bool stepFrame(ScenarioPlayer& player, std::size_t frame, double t, ViewFrom view, RecordingCanvas& canvas,
               RunLogs& logs, std::ostream& err) {
    noteFrame(frame, t);
    player.advanceTo(t, view == ViewFrom::Scenario);
    drawFrame(player.host(), canvas);
    if (logs.drawLog.wanted() || logs.expectedLog.wanted()) {
        std::string lines;
        for (const DrawCall& call : canvas.calls()) appendDrawLogLine(lines, frame, t, call);
        logs.drawLog.write(lines);
        logs.expectedLog.write(lines);
    }
    return logs.flush(err);
}

}  // namespace simhost
