// A match HUD: the score and the clock at the top of the screen, and over
// each car its driver, speed and a boost bar in the team's colour; a box
// marks the ball. It reads everything a HUD plugin usually reads: the cars,
// the ball, the score and the clock, and draws with text, lines and boxes.
#include <cmath>
#include <cstdio>
#include <string>

#include "pluginsdk/pluginsdk.h"

namespace {

const LinearColor teamColors[2] = {{60, 140, 255, 255}, {255, 140, 30, 255}};

float length(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

// "4:59", or "+0:03" in overtime (the clock then stays at 0 and the HUD counts nothing).
std::string clockText(const ServerWrapper& match) {
    const int seconds = static_cast<int>(std::ceil(match.GetSecondsRemaining()));
    char text[32];
    std::snprintf(text, sizeof text, "%s%d:%02d", match.IsOvertime() ? "OT " : "", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

class MatchHud : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        varManager->registerCvar("match_hud_shown", "1", "Whether the HUD is drawn", true, true, 0, true, 1);
        game->RegisterDrawable([this](CanvasWrapper canvas) { draw(canvas); });
        game->HookEventWithCaller<CarWrapper>("Function Match.GoalScored",
                                              [this](CarWrapper scorer, void*, std::string) {
                                                  if (scorer) varManager->log("goal: " + scorer.GetOwnerName());
                                              });
    }

private:
    void draw(CanvasWrapper canvas) {
        if (!varManager->getCvar("match_hud_shown").getBoolValue()) return;
        ServerWrapper match = game->GetCurrentGameState();
        if (!match) return;
        drawScoreboard(canvas, match);
        for (const CarWrapper& car : match.GetCars()) drawCar(canvas, car);
        if (BallWrapper ball = match.GetBall(); ball && canvas.IsInFront(ball.GetLocation())) {
            const Vector2F at = canvas.ProjectF(ball.GetLocation());
            canvas.SetColor(LinearColor{255, 255, 255, 255});
            canvas.SetPosition(Vector2F{at.X - 24, at.Y - 24});
            canvas.DrawBox(Vector2F{48, 48});
        }
    }

    void drawScoreboard(CanvasWrapper& canvas, const ServerWrapper& match) {
        const std::string score = std::to_string(match.GetTeamScore(0)) + "  " + clockText(match) + "  " +
                                  std::to_string(match.GetTeamScore(1));
        const Vector2F size = canvas.GetStringSize(score, 3, 3);
        const float left = (canvas.GetSize().X - size.X) / 2;
        canvas.SetColor(LinearColor{0, 0, 0, 160});
        canvas.SetPosition(Vector2F{left - 12, 8});
        canvas.FillBox(Vector2F{size.X + 24, size.Y + 16});
        canvas.SetColor(LinearColor{255, 255, 255, 255});
        canvas.SetPosition(Vector2F{left, 16});
        canvas.DrawString(score, 3, 3);
    }

    void drawCar(CanvasWrapper& canvas, const CarWrapper& car) {
        if (!canvas.IsInFront(car.GetLocation())) return;
        const Vector2F at = canvas.ProjectF(car.GetLocation());
        const LinearColor color = teamColors[car.GetTeamNum() == 1 ? 1 : 0];
        char speed[32];
        std::snprintf(speed, sizeof speed, " %.0f", static_cast<double>(length(car.GetVelocity())));
        canvas.SetColor(color);
        canvas.SetPosition(Vector2F{at.X - 50, at.Y - 60});
        canvas.DrawString(car.GetOwnerName() + speed, 1.5F, 1.5F);
        // The boost bar: an outline 100 pixels wide, filled to the car's amount.
        canvas.SetPosition(Vector2F{at.X - 50, at.Y - 34});
        canvas.DrawBox(Vector2F{100, 10});
        canvas.SetPosition(Vector2F{at.X - 50, at.Y - 34});
        canvas.FillBox(Vector2F{car.GetBoostAmount(), 10});
        canvas.DrawLine(Vector2F{at.X, at.Y - 24}, at, 2.0F);
    }
};

PLUGINSDK_DEFINE_PLUGIN(MatchHud, "Match HUD", "1.0.0.0", 1)
