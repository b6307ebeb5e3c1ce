// A practice-shot trainer: the console command `practice_shot` puts the ball
// on a spot with a velocity toward the orange goal (`practice_shot blue` aims
// at the blue one), and every frame the plugin draws where the ball will be a
// second from now (pluginsdk/ball_prediction.h: the host's own ball physics,
// compiled into the plugin) and the ball's speed; it counts the goals it
// hears of. It writes the game's state (BallWrapper::SetLocation, SetVelocity,
// SetAngularVelocity) and asks for the goals' places
// (ServerWrapper::GetGoalLocation).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "pluginsdk/ball_prediction.h"
#include "pluginsdk/pluginsdk.h"

namespace {

float length(Vector v) { return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z); }

}  // namespace

class PracticeShot : public BakkesMod::Plugin::BakkesModPlugin {
public:
    void onLoad() override {
        varManager->registerNotifier(
            "practice_shot", [this](std::vector<std::string> words) { shoot(words); },
            "puts the ball on the spot, flying toward a goal: practice_shot [orange|blue]", 0);
        game->HookEvent("Function Match.GoalScored", [this](std::string) {
            ++goals;
            varManager->log("practice_shot: goal " + std::to_string(goals));
        });
        game->RegisterDrawable([this](CanvasWrapper canvas) { draw(canvas); });
    }

private:
    void shoot(const std::vector<std::string>& words) {
        ServerWrapper match = game->GetCurrentGameState();
        if (!match || !match.GetBall()) return varManager->logError("practice_shot: no ball to shoot");
        const int team = words.size() > 1 && words[1] == "blue" ? 0 : 1;
        const Vector goal = match.GetGoalLocation(team);
        // 2000 units out from the goal, rising toward the middle of its mouth.
        const float toward = goal.Y > 0 ? 1.0F : -1.0F;
        BallWrapper ball = match.GetBall();
        ball.SetLocation(Vector{0.0F, goal.Y - toward * 2000.0F, 200.0F});
        ball.SetVelocity(Vector{0.0F, toward * 2500.0F, 400.0F});
        ball.SetAngularVelocity(Vector{0.0F, 0.0F, 0.0F});
        varManager->log(std::string("practice_shot: at the ") + (team == 1 ? "orange" : "blue") + " goal");
    }

    void draw(CanvasWrapper canvas) {
        ServerWrapper match = game->GetCurrentGameState();
        if (!match) return;
        BallWrapper ball = match.GetBall();
        if (!ball) return;
        char line[64];
        std::snprintf(line, sizeof line, "ball %.0f uu/s  goals %d", static_cast<double>(length(ball.GetVelocity())),
                      goals);
        canvas.SetColor(LinearColor{255, 255, 255, 255});
        canvas.SetPosition(Vector2F{20, 20});
        canvas.DrawString(line, 2, 2);
        const std::vector<BallState> flight =
            predictBall(BallState{ball.GetLocation(), ball.GetVelocity(), ball.GetAngularVelocity()}, 1.0);
        if (flight.empty()) return;
        const Vector ahead = flight.back().Location;
        if (!canvas.IsInFront(ahead) || !canvas.IsInFront(ball.GetLocation())) return;
        const Vector2F from = canvas.ProjectF(ball.GetLocation());
        const Vector2F to = canvas.ProjectF(ahead);
        canvas.SetColor(LinearColor{255, 220, 0, 255});
        canvas.DrawLine(from, to, 2.0F);
        canvas.SetPosition(Vector2F{to.X - 6, to.Y - 6});
        canvas.FillBox(Vector2F{12, 12});
    }

    int goals = 0;
};

PLUGINSDK_DEFINE_PLUGIN(PracticeShot, "Practice shot", "1.0.0.0", 1)
