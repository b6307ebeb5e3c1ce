// The ball's physics against what closed forms say: a drop's first contact
// and the bounce's height, rebounds off a side wall and a corner, the spin of
// a ball that rolls, a ball that rests, and hits off a car's hitbox; and the
// sine and cosine the simulation turns hitboxes with.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/arena.h"
#include "game/ball_physics.h"
#include "game/rounded_arena.h"
#include "game/turns.h"

namespace {

using simhost::BallState;
using simhost::CarHitbox;
using simhost::Vec3;

constexpr double r = simhost::ballRadius;
constexpr double g = simhost::ballGravity;
constexpr double dt = simhost::tickSeconds;

BallState ballAt(Vec3 location, Vec3 velocity = {}, Vec3 spin = {}) {
    BallState ball;
    ball.location = location;
    ball.velocity = velocity;
    ball.spin = spin;
    return ball;
}

void tick(BallState& ball, int ticks = 1) {
    for (int i = 0; i < ticks; ++i) simhost::tickBall(ball, {}, true);
}

TEST(Turns, AHeadingIsTheLibrarysArcTangentRounded) {
    int differing = 0;
    for (int i = 0; i < 200000; ++i) {
        // Directions all the way round, at many lengths.
        const double angle = i * (2.0 * std::numbers::pi / 200000.0) - std::numbers::pi;
        const double length = 1.0 + (i % 97) * 37.5;
        const double x = length * std::cos(angle);
        const double y = length * std::sin(angle);
        const auto expected =
            static_cast<std::int32_t>(std::lround(std::atan2(y, x) * 65536.0 / (2.0 * std::numbers::pi)));
        differing += simhost::unitsToward(x, y) != expected;
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(simhost::unitsToward(0, 0), 0);
    EXPECT_EQ(simhost::unitsToward(-1, 0), 32768);
    EXPECT_EQ(simhost::unitsToward(0, -5), -16384);
}

TEST(Turns, MatchTheLibrarysSineAndCosineAllTheWayRound) {
    double worst = 0.0;
    for (std::int32_t units = -65536; units <= 65536; ++units) {
        const simhost::Turn turn = simhost::turnOf(units);
        const double angle = units * 2.0 * std::numbers::pi / 65536.0;
        worst = std::max({worst, std::fabs(turn.sin - std::sin(angle)), std::fabs(turn.cos - std::cos(angle))});
    }
    EXPECT_LT(worst, 1e-15);
    // Rotation units wrap whole turns exactly.
    EXPECT_EQ(simhost::turnOf(16384).sin, 1.0);
    EXPECT_EQ(simhost::turnOf(16384 + 65536 * 100).cos, simhost::turnOf(16384).cos);
}

// Free fall with linear drag k from rest at height h: z(t) = h − (g/k)t + (g/k²)(1 − e^(−kt)); keeping
// 0.97 of the velocity a second is k = −ln 0.97.
double fallTime(double height) {
    const double k = -std::log(simhost::ballDragKeptPerSecond);
    double low = 0.0;
    double high = 10.0;
    for (int i = 0; i < 100; ++i) {
        const double t = (low + high) / 2;
        const double z = height - g / k * t + g / (k * k) * (1 - std::exp(-k * t));
        (z > r ? low : high) = t;
    }
    return low;
}

TEST(BallPhysics, ADroppedBallMeetsTheFloorWhenFreeFallSaysAndBouncesToRestitutionSquaredOfItsHeight) {
    const double height = 1500.0;
    BallState ball = ballAt({0, 0, height});
    int ticks = 0;
    while (ball.velocity.z <= 0.0) {
        tick(ball);
        ++ticks;
        ASSERT_LT(ticks, 10000);
    }
    EXPECT_NEAR(ticks * dt, fallTime(height), 1.5 * dt);
    double apex = ball.location.z;
    while (ball.velocity.z > 0.0) {
        tick(ball);
        apex = std::max(apex, ball.location.z);
    }
    // e² of the drop, less what drag took on the way down and up (under a tenth over these seconds).
    const double ratio = (apex - r) / (height - r);
    EXPECT_LT(ratio, simhost::ballRestitution * simhost::ballRestitution);
    EXPECT_GT(ratio, 0.9 * simhost::ballRestitution * simhost::ballRestitution);
}

TEST(BallPhysics, ABallAtRestOnTheFloorStaysExactlyWhereItIs) {
    BallState ball = ballAt({1234.5, -2000.25, r});
    for (int i = 0; i < 10 * simhost::ticksPerSecond; ++i) {
        tick(ball);
        ASSERT_EQ(ball.location, (Vec3{1234.5, -2000.25, r})) << "tick " << i;
        ASSERT_EQ(ball.velocity, Vec3{}) << "tick " << i;
        ASSERT_EQ(ball.spin, Vec3{}) << "tick " << i;
    }
}

TEST(BallPhysics, ABallSlidingOnTheFloorEndsRollingAtItsSpeedOverItsRadius) {
    BallState ball = ballAt({0, 0, r}, {400, 0, 0});
    tick(ball, simhost::ticksPerSecond);
    ASSERT_GT(ball.velocity.x, 0.0);
    // Rolling: the contact at rest, but for the drag of the tick since friction last matched them.
    EXPECT_NEAR(ball.spin.y, ball.velocity.x / r, 2 * ball.velocity.x / r * (1 - simhost::ballDragKeptPerTick));
    EXPECT_NEAR(ball.spin.x, 0.0, 1e-12);
    EXPECT_NEAR(ball.spin.z, 0.0, 1e-12);
    EXPECT_EQ(ball.location.z, r);
}

TEST(BallPhysics, TheDragKeepsNinetySevenHundredthsOfTheVelocityASecond) {
    double second = 1.0;
    for (int i = 0; i < simhost::ticksPerSecond; ++i) second *= simhost::ballDragKeptPerTick;
    EXPECT_NEAR(second, simhost::ballDragKeptPerSecond, 1e-14);
    BallState ball = ballAt({0, 0, 1000}, {1000, 0, 0});
    tick(ball, simhost::ticksPerSecond);
    EXPECT_NEAR(ball.velocity.x, 1000 * simhost::ballDragKeptPerSecond, 1e-9);
}

// A ball sliding on the floor: each tick friction takes μ·(the tick's gravity) off its speed, the
// whole Coulomb impulse, and gives it 5/2 of that over r in spin, until it rolls. Its spin stops at
// the cap, 6 rad/s, which a fast ball reaches first: it is braked on all the same, down to 6 r.
TEST(BallPhysics, ASlidingBallIsBrakedByTheWholeFrictionUntilItRolls) {
    const double d = simhost::ballDragKeptPerTick;
    const double braking = simhost::ballFriction * g * dt;  // a tick's, about 228 uu/s²
    EXPECT_NEAR(braking / dt, 227.5, 0.1);
    // v_n = dⁿ v₀ − braking · d (1 − dⁿ) / (1 − d), while it slides.
    const auto sliding = [&](double v0, int n) {
        return std::pow(d, n) * v0 - braking * d * (1 - std::pow(d, n)) / (1 - d);
    };
    BallState ball = ballAt({-3000, 0, r}, {1500, 0, 0});
    tick(ball, 90);
    EXPECT_NEAR(ball.velocity.x, sliding(1500, 90), 1e-6);
    EXPECT_NEAR(ball.spin.y, 90 * 2.5 * braking / r, 1e-9) << "5/2 of each tick's braking over r";
    EXPECT_LT(ball.spin.y, simhost::ballMaxSpin);
    tick(ball, 30);  // past 0.98 s: at the cap, and braked as before
    EXPECT_NEAR(length(ball.spin), simhost::ballMaxSpin, 1e-12);
    EXPECT_NEAR(ball.velocity.x, sliding(1500, 120), 1e-6);
    // It rolls once its speed is the cap's, 6 r, and keeps rolling: drag alone slows it then (and
    // friction takes the spin down with it at the next tick).
    tick(ball, 5 * simhost::ticksPerSecond);
    EXPECT_NEAR(ball.velocity.x, r * ball.spin.y, r * ball.spin.y * (1 - d) + 1e-9);
    EXPECT_GT(ball.velocity.x, 0.9 * simhost::ballMaxSpin * r);
    EXPECT_LE(ball.velocity.x, simhost::ballMaxSpin * r);
    // A slow one rolls at 5/7 of its speed, less the drag of the time it took.
    BallState slow = ballAt({0, 0, r}, {400, 0, 0});
    int ticks = 0;
    while (slow.velocity.x - r * slow.spin.y > slow.velocity.x * (1 - d) + 1e-9) {
        tick(slow);
        ASSERT_LT(++ticks, 10 * simhost::ticksPerSecond) << "it never rolls";
    }
    EXPECT_NEAR(slow.velocity.x, 400.0 * 5 / 7 * std::pow(d, ticks), 2.0);
    EXPECT_NEAR(ticks * dt, 400.0 * 2 / 7 / (braking / dt), 2 * dt);
}

// One tick into a surface, the velocity's part along the normal turned back and scaled by the
// restitution, the ball left outside the surface.
struct Rebound {
    const char* name;
    Vec3 start;
    Vec3 velocity;
    Vec3 normal;  // of the surface it meets
};

class Rebounds : public testing::TestWithParam<Rebound> {};

TEST_P(Rebounds, TurnBackTheNormalPartByTheRestitution) {
    const Rebound& c = GetParam();
    BallState ball = ballAt(c.start, c.velocity);
    Vec3 before = ball.velocity;
    for (int i = 0; i < simhost::ticksPerSecond && dot(ball.velocity, c.normal) < 0.0; ++i) {
        before = ball.velocity;
        tick(ball);
    }
    ASSERT_GT(dot(ball.velocity, c.normal), 0.0) << "it never met the surface";
    // The bounce on the speed it met the surface with, then the tick's own gravity and drag.
    const double out = -simhost::ballRestitution * dot(before, c.normal) - g * dt * c.normal.z;
    EXPECT_NEAR(dot(ball.velocity, c.normal), out * simhost::ballDragKeptPerTick, 1e-6);
    std::array<simhost::SurfaceContact, simhost::maxSurfaceContacts> contacts;
    const std::size_t touching = simhost::roundedSphereContacts(ball.location, r - 1e-6, contacts);
    EXPECT_EQ(touching, 0U) << "the ball was left inside a surface";
}

INSTANTIATE_TEST_SUITE_P(Arena, Rebounds,
                         testing::Values(Rebound{"floor", {0, 0, 400}, {0, 0, -2000}, {0, 0, 1}},
                                         Rebound{"side_wall", {3800, 0, 1000}, {3000, 0, 0}, {-1, 0, 0}},
                                         Rebound{"ceiling", {0, 0, 1800}, {0, 0, 2500}, {0, 0, -1}},
                                         Rebound{
                                             "back_wall_beside_the_goal", {2500, 4900, 1000}, {0, 3000, 0}, {0, -1, 0}},
                                         Rebound{"crossbar_face", {0, 4900, 900}, {0, 3000, 0}, {0, -1, 0}},
                                         Rebound{"corner",
                                                 {3000, 4300, 1000},
                                                 {2000, 2000, 0},
                                                 {-std::numbers::sqrt2 / 2, -std::numbers::sqrt2 / 2, 0}}),
                         [](const testing::TestParamInfo<Rebound>& info) { return std::string(info.param.name); });

TEST(BallPhysics, ABallShotIntoAGoalMouthPassesTheGoalLineAndStaysInTheGoal) {
    BallState ball = ballAt({0, 4000, 300}, {0, 3000, 0});
    double deepest = 0.0;
    for (int i = 0; i < 3 * simhost::ticksPerSecond; ++i) {
        tick(ball);
        deepest = std::max(deepest, ball.location.y);
        ASSERT_LE(ball.location.y, simhost::arenaHalfLength + simhost::goalDepth - r + 1e-9);
    }
    EXPECT_GT(deepest, simhost::arenaHalfLength + r);
}

// A ball written far outside the arena, on any side and at any distance a float holds, is back
// inside it after one tick, touching nothing.
TEST(BallPhysics, ABallPutBeyondAWallIsBackInTheArenaAfterOneTick) {
    const double distances[] = {1e3, 1e5, 7e5, 1e20, 3e38};
    const Vec3 directions[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 1}};
    // From points inside the field (low, in the middle, above a goal's mouth), a long way out in
    // each direction.
    const Vec3 starts[] = {{300, 200, 100}, {300, 200, 300}, {300, 200, 600}};
    for (const double distance : distances) {
        for (const Vec3 direction : directions) {
            for (const Vec3 start : starts) {
                BallState ball = ballAt(start + direction * distance);
                tick(ball);
                const Vec3 at = ball.location;
                SCOPED_TRACE(testing::Message()
                             << "out by " << distance << " along (" << direction.x << ", " << direction.y << ", "
                             << direction.z << "): (" << at.x << ", " << at.y << ", " << at.z << ")");
                EXPECT_LE(std::fabs(at.x), simhost::arenaHalfWidth - r + 1e-6);
                EXPECT_LE(std::fabs(at.y), simhost::arenaHalfLength + simhost::goalDepth - r + 1e-6);
                EXPECT_GE(at.z, r - 1e-6);
                EXPECT_LE(at.z, simhost::arenaCeiling - r + 1e-6);
                std::array<simhost::SurfaceContact, simhost::maxSurfaceContacts> contacts;
                EXPECT_EQ(simhost::roundedSphereContacts(at, r - 1e-3, contacts), 0U);
            }
        }
    }
}

CarHitbox carAt(Vec3 location, Vec3 velocity = {}, std::int32_t yaw = 0) {
    return simhost::hitboxOf(location.toVector(), Rotator{0, yaw, 0}, velocity.toVector());
}

// A car driving the ball into a surface: after every tick the ball is no deeper in any wall than a
// tick's move, whatever the car does to it.
TEST(BallPhysics, ACarPressingTheBallIntoASurfaceNeverPutsItInside) {
    struct Case {
        const char* name;
        Vec3 ball;
        Vec3 car;  // where the car starts, driving at `velocity` (it keeps going: infinite mass)
        Vec3 velocity;
        std::int32_t yaw;
    };
    const Case cases[] = {
        {"side wall", {3950, 0, 300}, {3700, 0, 260}, {1500, 0, 0}, 0},
        {"back wall beside the goal", {2000, 4990, 800}, {2000, 4780, 780}, {0, 1500, 0}, 16384},
        {"under the crossbar", {0, 4990, 600}, {0, 4780, 560}, {0, 1500, 0}, 16384},
        {"corner", {3500, 4450, 300}, {3330, 4280, 260}, {1000, 1000, 0}, 8192},
    };
    for (const Case& c : cases) {
        BallState ball = ballAt(c.ball);
        Vec3 carAtNow = c.car;
        for (int i = 0; i < simhost::ticksPerSecond / 2; ++i) {
            carAtNow += c.velocity * dt;
            CarHitbox car = carAt(carAtNow, c.velocity, c.yaw);
            simhost::tickBall(ball, std::span(&car, 1), true);
            std::array<simhost::SurfaceContact, simhost::maxSurfaceContacts> contacts;
            // A tick the car touched it in leaves it out of every surface at once.
            if (car.touching) {
                ASSERT_EQ(simhost::roundedSphereContacts(ball.location, r - 1e-6, contacts), 0U)
                    << c.name << ", tick " << i << " (touched)";
            }
            // In a surface by no more than a tick's move at its top speed: it is put out the tick after.
            ASSERT_EQ(simhost::roundedSphereContacts(ball.location, r - simhost::ballMaxSpeed * dt, contacts), 0U)
                << c.name << ", tick " << i << ": (" << ball.location.x << ", " << ball.location.y << ", "
                << ball.location.z << ")";
        }
    }
}

// A car driven by its inputs hits as a body of its mass and adds the extra push: along the way
// from its hitbox's centre to the ball, that way's height scaled by 0.35 and 0.35 of its part along
// the nose taken away, of the speed apart times the curve's share (0.65 up to 500, 0.55 at 2300,
// 0.30 at 4600, linear between).
TEST(BallPhysics, ACarOfMassSharesTheHitAndPushesTheBallAlongItsWay) {
    const double front = simhost::hitboxForward + simhost::hitboxLength / 2;
    const double z = 1000 + simhost::hitboxUp;
    const double share = simhost::carMass / (simhost::carMass + simhost::ballMass);
    // The ball at rest falls for its tick before the hit, its drag taken.
    const double fall = -simhost::ballGravity * dt * simhost::ballDragKeptPerTick;
    struct Case {
        const char* name;
        double speed;  // the car's, along +x, into a ball at rest just inside its front face
        double rise;   // the ball's centre above the hitbox's: on the face still (its half height is 18)
        // The curve's segment the speed apart falls in: from (speed, share) to (speed, share).
        double fromSpeed, fromShare, toSpeed, toShare;
    };
    for (const Case& c : {Case{"head on at 400", 400.0, 0.0, 0.0, 0.65, 500.0, 0.65},
                          Case{"head on at 1000", 1000.0, 0.0, 500.0, 0.65, 2300.0, 0.55},
                          Case{"a little under the ball at 3000", 3000.0, 10.0, 2300.0, 0.55, 4600.0, 0.30}}) {
        CarHitbox car = carAt({0, 0, 1000}, {c.speed, 0, 0});
        car.ofMass = true;
        BallState ball = ballAt({front + r - 1, 0, z + c.rise});
        simhost::tickBall(ball, std::span(&car, 1), true);
        ASSERT_TRUE(car.touching) << c.name;
        const double apart = std::hypot(c.speed, fall);
        // Put out on the front face's normal, +x, at the height it fell to: the way from the hitbox's
        // centre to it, scaled.
        Vec3 way{(simhost::hitboxLength / 2 + r) * (1.0 - simhost::pushNoseShare), 0,
                 (c.rise + fall * dt) * simhost::pushHeightShare};
        const double pushShare =
            c.fromShare + (c.toShare - c.fromShare) * (apart - c.fromSpeed) / (c.toSpeed - c.fromSpeed);
        const Vec3 push = way * (apart * pushShare / simhost::length(way));
        EXPECT_NEAR(ball.velocity.x, 1.6 * c.speed * share + push.x, 1e-9 * c.speed) << c.name;
        EXPECT_NEAR(ball.velocity.z, fall + push.z, 1e-9 * c.speed) << c.name;
        EXPECT_NEAR(car.kick.x, -1.6 * c.speed * (1.0 - share), 1e-9 * c.speed) << c.name << ": the car's part back";
    }
}

TEST(BallPhysics, ACarHitReflectsTheBallsVelocityRelativeToTheCar) {
    struct Case {
        const char* name;
        CarHitbox car;
        Vec3 ball;
        Vec3 velocity;
        double expected;  // the ball's velocity along x just after
        double face;      // the x of the face it meets, signed by the side the ball is on
    };
    // The car's front face, 13.88 + 59 forward of its location at yaw 0; high up, out of the floor's way.
    const double front = simhost::hitboxForward + simhost::hitboxLength / 2;
    const double z = 1000 + simhost::hitboxUp;
    const double side = simhost::hitboxWidth / 2;
    const Case cases[] = {
        {"ball into a still car", carAt({0, 0, 1000}), {front + r + 5, 0, z}, {-1200, 0, 0}, 0.6 * 1200, front},
        {"car into a still ball",
         carAt({0, 0, 1000}, {1000, 0, 0}),
         {front + r - 2, 0, z},
         {},
         1000 + 0.6 * 1000,
         front},
        // Turned a quarter: its right side (+y at yaw 0) now faces −x.
        {"turned car's side", carAt({0, 0, 1000}, {}, 16384), {-(side + r + 2), 0, z}, {500, 0, 0}, -0.6 * 500, -side},
    };
    for (const Case& c : cases) {
        BallState ball = ballAt(c.ball, c.velocity);
        std::optional<std::size_t> touched;
        CarHitbox car = c.car;
        for (int i = 0; i < 10 && !touched; ++i) touched = simhost::tickBall(ball, std::span(&car, 1), true);
        ASSERT_TRUE(touched) << c.name;
        EXPECT_NEAR(ball.velocity.x, c.expected, 0.01 * std::fabs(c.expected)) << c.name;
        // Put outside the box, touching it.
        const double sign = c.face < 0 ? -1.0 : 1.0;
        EXPECT_NEAR(sign * ball.location.x, std::fabs(c.face) + r, 1e-6) << c.name;
    }
    // Within rounding of the box's surface the ball is still outside it or inside it, never neither.
    {
        CarHitbox car = carAt({951.126038, 0, 72});
        BallState edge = ballAt({1024.0060375976564, 0, 92.75});
        simhost::tickBall(edge, std::span(&car, 1), true);
        EXPECT_TRUE(std::isfinite(edge.location.x) && std::isfinite(edge.location.y) && std::isfinite(edge.location.z));
    }
    // A ball settled onto a still car's roof rests there, exactly.
    {
        CarHitbox car = carAt({0, 0, 17});
        const double roof = 17 + simhost::hitboxUp + simhost::hitboxHeight / 2;
        BallState resting = ballAt({simhost::hitboxForward, 0, roof + r});
        for (int i = 0; i < 2 * simhost::ticksPerSecond; ++i) simhost::tickBall(resting, std::span(&car, 1), true);
        EXPECT_EQ(resting.velocity, Vec3{});
        EXPECT_EQ(resting.location, (Vec3{simhost::hitboxForward, 0, roof + r}));
    }
    // Out of play, a ball passes through.
    BallState ball = ballAt({front + r - 2, 0, z});
    CarHitbox car = carAt({0, 0, 1000}, {1000, 0, 0});
    EXPECT_FALSE(simhost::tickBall(ball, std::span(&car, 1), false));
    EXPECT_EQ(ball.velocity.x, 0.0);
}

}  // namespace

namespace {

// A real ball, measured in the game at 120 ticks a second: set at (−2000, 0, 500) flying at
// (3500, 500, 200), it bounces on the floor and meets the side wall low, in the floor's curved
// joint. The simulated ball from the same state follows it over the whole capture.
TEST(BallPhysics, TheBallFollowsTheRealOneIntoTheSideWallsJoint) {
    std::ifstream capture(std::filesystem::path(TEST_DATA_DIR) / "world" / "real_ball_wall.csv");
    ASSERT_TRUE(capture) << "no capture";
    std::string line;
    std::getline(capture, line);  // the header
    struct Sample {
        double t;
        Vec3 at;
    };
    std::vector<Sample> samples;
    while (std::getline(capture, line)) {
        std::istringstream fields(line);
        double v[10];
        char comma = 0;
        fields >> v[0];
        for (int i = 1; i < 10; ++i) fields >> comma >> v[i];
        samples.push_back({v[0], Vec3{v[1], v[2], v[3]}});
    }
    ASSERT_GT(samples.size(), 300U);
    BallState ball = ballAt(samples[0].at, {3500, 500, 200});
    long long ticked = 0;
    double squares = 0.0;
    double worst = 0.0;
    double worstAt = 0.0;
    double worstBeforeTheWall = 0.0;  // the flight and the floor's bounce, before the joint turns it
    for (const Sample& sample : samples) {
        const auto tickOfSample = std::llround((sample.t - samples[0].t) * simhost::ticksPerSecond);
        for (; ticked < tickOfSample; ++ticked) tick(ball);
        const double off = length(ball.location - sample.at);
        if (sample.t < 1.97) worstBeforeTheWall = std::max(worstBeforeTheWall, off);
        squares += off * off;
        if (off > worst) {
            worst = off;
            worstAt = sample.t;
        }
    }
    const double rms = std::sqrt(squares / static_cast<double>(samples.size()));
    std::printf("real ball into the side wall: %.2f uu RMS, at most %.2f uu (at %.3f s)\n", rms, worst, worstAt);
    // Within 2 uu up to the joint, where the one bounce that turns it decides the rest: the ball
    // leaves it about 30 uu/s too fast upward and too slow back, and the gap grows with the flight.
    EXPECT_LT(worstBeforeTheWall, 2.0);
    EXPECT_LT(rms, 20.0);
    EXPECT_LT(worst, 55.0);
}

// Rolled at the side wall, the ball rides up the floor's joint as far as its energy takes it (a
// rolling solid ball's: (1/2 + 1/5) v² = g h, so h = 0.7 v² / g, less what friction and drag take)
// and rolls back out.
TEST(BallPhysics, ABallRolledIntoAJointRidesUpItAndRollsBack) {
    const double speed = 300.0;
    BallState ball = ballAt({3500, 0, r}, {speed, 0, 0}, {0, speed / r, 0});
    double highest = r;
    double deepest = 0.0;
    for (int i = 0; i < 4 * simhost::ticksPerSecond; ++i) {
        tick(ball);
        highest = std::max(highest, ball.location.z);
        deepest = std::max(deepest, ball.location.x);
    }
    const double rise = highest - r;
    std::printf("rolled into the joint at %.0f uu/s: rose %.1f uu (0.7 v^2/g: %.1f)\n", speed, rise,
                0.7 * speed * speed / g);
    EXPECT_LT(rise, 0.7 * speed * speed / g);
    EXPECT_GT(rise, 0.7 * 0.7 * speed * speed / g);
    // It never reached the flat wall, and it is back on the floor, rolling away from it.
    EXPECT_LT(deepest, simhost::arenaHalfWidth - r);
    EXPECT_LT(ball.velocity.x, 0.0);
    EXPECT_NEAR(ball.location.z, r, 0.5);
}

// The goal's back is a half pipe: a ball shot low into the goal is turned up it and comes back
// out rising, where a flat back would send it straight back along the floor.
// The goal's back is a half pipe: a ball sent along its foot is turned up it, keeps within the
// pipe's radius less its own of the axis while it rides it, and comes back out over the top
// toward the field.
TEST(BallPhysics, TheGoalsRoundedBackTurnsABallUp) {
    const double ride = simhost::goalBackRadius - r;
    BallState ball = ballAt({0, simhost::goalBackAxisY + 1, simhost::goalBackAxisZ - ride}, {0, 1500, 0});
    bool turned = false;
    for (int i = 0; i < simhost::ticksPerSecond && ball.location.y > simhost::goalBackAxisY; ++i) {
        tick(ball);
        const double dy = ball.location.y - simhost::goalBackAxisY;
        const double dz = ball.location.z - simhost::goalBackAxisZ;
        if (dy > 0) {
            EXPECT_LT(std::sqrt(dy * dy + dz * dz), ride + 1500 * dt + 1e-6) << "tick " << i;
        }
        turned = turned || (ball.velocity.z > 0 && dy > 0);
    }
    EXPECT_TRUE(turned) << "the pipe turned it upward";
    EXPECT_LT(ball.velocity.y, 0.0) << "it comes back out";
    EXPECT_GT(ball.location.z, simhost::goalBackAxisZ) << "over the pipe's upper half";
}

// Beside a goal's mouth the floor's joint ends square at the post: a ball rolled along the goal
// line's near side across the post's plane is met by the joint's cut end as it nears it, never
// jumped into the joint in one tick.
TEST(BallPhysics, ABallRolledAcrossThePostsPlaneIsNeverJumpedIntoTheJoint) {
    for (const double y : {4950.0, 5000.0, 5027.0}) {
        BallState ball = ballAt({simhost::goalHalfWidth - 150, y, r}, {600, 0, 0}, {0, 0, 0});
        for (int i = 0; i < simhost::ticksPerSecond / 2; ++i) {
            const Vec3 before = ball.location;
            tick(ball);
            const Vec3 step = ball.location - before;
            // A tick's roll is 5 uu along x; anything much more is a jump.
            ASSERT_LT(length(step), 20.0)
                << "y " << y << ", tick " << i << ": from (" << before.x << ", " << before.y << ", " << before.z << ")";
        }
    }
}

}  // namespace
