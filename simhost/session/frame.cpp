#include "session/frame.h"

#include <iostream>

#include "crash/crash_report.h"
#include "session/draw_log.h"

namespace simhost {

bool playFrame(ScenarioPlayer& player, FrameAt frame, RecordingCanvas& canvas, RunLogs& logs, std::ostream& err) {
    Host& host = player.host();
    noteFrame(frame.index, frame.t);
    host.beginFrame();
    player.advanceTo(frame.t, frame.view == ViewFrom::Scenario);
    canvas.beginFrame(host.world().camera.pose);
    host.runDrawables(canvas);
    host.endFrame();
    if (logs.drawLog.wanted() || logs.expectedLog.wanted()) {
        std::string lines;
        for (const DrawCall& call : canvas.calls()) appendDrawLogLine(lines, frame.index, frame.t, call);
        logs.drawLog.write(lines);
        logs.expectedLog.write(lines);
    }
    return logs.flush(err);
}

void playFrame(ScenarioPlayer& player, std::size_t k, RecordingCanvas& canvas) {
    RunLogs none(std::nullopt, std::nullopt);
    playFrame(player, FrameAt{k, player.script().frameTime(k)}, canvas, none, std::cerr);
    noteFrame(std::nullopt);
}

}  // namespace simhost
