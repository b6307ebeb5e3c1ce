// A kickoff drill: from each kickoff's end of countdown it times every car's
// first touch of the ball, says each in the console, and draws the countdown
// while it runs and the fastest first touch so far. It hears the match's
// hooks ("...Active.StartRound" when the cars may drive,
// "...Car_TA.EventHitBall" with the car that touched) and reads the times at
// the ticks they happened, not at the frames that report them: the
// countdown's end (ServerWrapper::GetSecondsElapsed + GetCountdownSeconds)
// and the touch (BallWrapper::GetLastTouchTime), so a drill times the same at
// every frame rate.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "pluginsdk/pluginsdk.h"

class KickoffDrill : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        game->HookEvent("Function GameEvent_Soccar_TA.Active.StartRound", [this](std::string) {
            roundStart = countdownEnd;
            touched.clear();
        });
        game->HookEventWithCaller<CarWrapper>("Function TAGame.Car_TA.EventHitBall",
                                              [this](CarWrapper car, void*, std::string) { touch(car); });
        game->RegisterDrawable([this](CanvasWrapper canvas) { draw(canvas); });
    }

private:
    void touch(CarWrapper car) {
        const ServerWrapper match = game->GetCurrentGameState();
        if (!match || !match.GetBall() || roundStart < 0.0F || touched.count(car.GetId()) != 0) return;
        const float seconds = match.GetBall().GetLastTouchTime() - roundStart;
        touched[car.GetId()] = seconds;
        char line[96];
        std::snprintf(line, sizeof line, "kickoff_drill: %s touched the ball %.2f s after the kickoff",
                      car.GetOwnerName().c_str(), static_cast<double>(seconds));
        varManager->log(line);
        if (fastest < 0.0F || seconds < fastest) {
            fastest = seconds;
            fastestName = car.GetOwnerName();
        }
    }

    void draw(CanvasWrapper canvas) {
        const ServerWrapper match = game->GetCurrentGameState();
        if (!match) return;
        char line[96];
        if (match.IsInCountdown()) countdownEnd = match.GetSecondsElapsed() + match.GetCountdownSeconds();
        if (match.IsInCountdown()) {
            std::snprintf(line, sizeof line, "kickoff in %.0f", std::ceil(match.GetCountdownSeconds()));
        } else if (fastest >= 0.0F) {
            std::snprintf(line, sizeof line, "fastest first touch: %s, %.2f s", fastestName.c_str(),
                          static_cast<double>(fastest));
        } else {
            std::snprintf(line, sizeof line, "go!");
        }
        canvas.SetColor(LinearColor{255, 255, 255, 255});
        canvas.SetPosition(Vector2F{20, 20});
        canvas.DrawString(line, 2, 2);
    }

    float countdownEnd = -1.0F;  // the game time the running countdown ends at
    float roundStart = -1.0F;
    std::map<int, float> touched;  // by car id: seconds from the kickoff to its first touch
    float fastest = -1.0F;
    std::string fastestName;
};

PLUGINSDK_DEFINE_PLUGIN(KickoffDrill, "Kickoff drill", "1.0.0.0", 1)
