#include "session/frame.h"

#include <iostream>

#include "crash/crash_report.h"
#include "session/draw_log.h"

namespace simhost {

namespace {

// Step 4: what the match did in the frame, each as the hook plugins hear it: the pads cars drive
// over are taken, then the ball's goals (each on the scoreboard as it is fired) and the kickoffs
// after them, in the order they happened.
void fireWhatHappened(Host& host, bool automaticPickups) {
    World& world = host.world();
    if (automaticPickups) {
        for (const PickupEvent& taken : world.takePads()) host.fireEvent(pickupFunction, taken.car);
    }
    if (!world.hasEvents()) return;
    for (const MatchEvent& event : world.takeEvents()) {
        switch (event.kind) {
            case MatchEvent::Kind::Touch:
                host.fireEvent(touchFunction, event.toucher);
                break;
            case MatchEvent::Kind::Goal:
                world.scoreGoal(event.team);
                host.fireEvent(goalFunction, event.toucher);
                break;
            case MatchEvent::Kind::Kickoff:
                host.fireEvent(resetFunction);
                break;
            case MatchEvent::Kind::CountdownBegins:
                host.fireEvent(countdownFunction);
                break;
            case MatchEvent::Kind::RoundStarts:
                host.fireEvent(roundStartFunction);
                break;
        }
    }
}

}  // namespace

bool playFrame(ScenarioPlayer& player, const FrameAt& frame, RecordingCanvas& canvas, RunLogs& logs,
               std::ostream& err) {
    Host& host = player.host();
    noteFrame(frame.index, frame.t);
    host.beginFrame();
    player.advanceTo(frame.t, frame.view);
    fireWhatHappened(host, player.script().autoPickups);
    canvas.beginFrame(host.world().camera().pose);
    host.runDrawables(canvas);
    host.endFrame();
    const bool expected = logs.expectedLog.wanted() && logs.holdsExpected(frame.index);
    if (logs.drawLog.wanted() || expected) {
        std::string lines;
        for (const DrawCall& call : canvas.calls()) appendDrawLogLine(lines, frame.index, frame.t, call);
        logs.drawLog.write(lines);
        if (expected) logs.expectedLog.write(lines);
    }
    return logs.flush(err);
}

void playFrame(ScenarioPlayer& player, std::size_t k, RecordingCanvas& canvas) {
    RunLogs none(std::nullopt, std::nullopt);
    playFrame(player, FrameAt{k, player.script().frameTime(k)}, canvas, none, std::cerr);
    noteFrame(std::nullopt);
}

}  // namespace simhost
