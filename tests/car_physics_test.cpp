// A car driven by its inputs, held to the closed forms of its rules: the throttle's curve, the top
// speeds, the turning circle, the jumps and dodges, the landing and the walls.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "game/arena.h"
#include "game/car_physics.h"

namespace {

using simhost::CarBody;
using simhost::tickSeconds;
using simhost::Vec3;

// Rounds to the nearest whole tick by adding 0.5 before truncating, so a time half a tick or more
// past a whole tick rounds up. This holds only for times of zero or more.
constexpr int ticksIn(double seconds) { return static_cast<int>(seconds * simhost::ticksPerSecond + 0.5); }

// A car on the floor at the centre, facing +x, and the boost it has.
struct Driving {
    CarBody car;
    float boost = 100.0F;
    bool endlessFloor = false;  // put back at the centre after every tick, never meeting a wall

    // Each tick runs the car step first, then the optional refill, then the recentring. The
    // starting boost therefore drains on the first tick even when keepBoost is set.
    void run(int ticks, const ControllerInput& input, bool keepBoost = false) {
        for (int i = 0; i < ticks; ++i) {
            simhost::tickCar(car, boost, input);
            // The tank is refilled after each tick, so every tick after the first starts with a
            // full tank and boost never runs out.
            if (keepBoost) boost = 100.0F;
            // Only x and y are reset. Height and velocity are left alone, so speed keeps building
            // and a jump or fall plays out as it would on an open floor.
            if (endlessFloor) car.location.x = car.location.y = 0.0;
        }
    }
    // This is the length of the whole velocity, so vertical motion counts toward speed too.
    double speed() const { return simhost::length(car.velocity); }
    // The height is zero while the car rests on the floor.
    double height() const { return car.location.z - simhost::carRestHeight; }
};

// Only the throttle and boost fields are set; every other control keeps the default of a
// ControllerInput.
ControllerInput throttle(float amount, bool boost = false) {
    ControllerInput input;
    input.Throttle = amount;
    input.ActivateBoost = boost;
    return input;
}

TEST(CarPhysics, FullThrottleFollowsItsCurveToTheTopSpeedWithoutBoost) {
    // Below 1400 the push falls linearly with speed, a − b·v: v(t) = (a/b)(1 − e^(−bt)).
    constexpr double a = 1600.0;
    // The push drops from 1600 at rest to 160 at 1400, so b ≈ 1.0286 per second and a/b ≈ 1555.6.
    // Every sample time stays below 1400: at 1.5 s the curve gives about 1223.
    constexpr double b = (1600.0 - 160.0) / 1400.0;
    Driving d;
    d.endlessFloor = true;
    double t = 0.0;
    for (const double at : {0.25, 0.5, 1.0, 1.5}) {
        // Only the ticks between the previous sample and this one are run, so the car keeps its
        // speed from one sample to the next.
        d.run(ticksIn(at - t), throttle(1.0F));
        t = at;
        // The allowed error is 0.5% of the measured speed. At 0.25 s the curve gives about 352.5,
        // so the margin is near 1.8.
        EXPECT_NEAR(d.speed(), a / b * (1.0 - std::exp(-b * at)), 0.005 * d.speed()) << "at " << at << " s";
    }
    d.run(ticksIn(20.0), throttle(1.0F));
    EXPECT_GT(d.speed(), 1409.0);
    // The cap is checked 20 s later, long after the linear part of the curve has ended.
    EXPECT_LE(d.speed(), 1410.0) << "no push past 1410";
    EXPECT_NEAR(d.car.velocity.y, 0.0, 1e-9) << "straight along its heading";
    // An exact equality: full throttle on the floor never lifts the car.
    EXPECT_EQ(d.car.location.z, simhost::carRestHeight);
}

TEST(CarPhysics, BoostTakesItToTheTopSpeedAndUsesItsTank) {
    Driving d;
    d.endlessFloor = true;
    d.run(ticksIn(1.0), throttle(1.0F, true));
    // One second of boost from a full tank of 100 should leave 66.7.
    EXPECT_NEAR(d.boost, 100.0 - 33.3, 0.01) << "33.3 a second";
    // With the tank refilled after every tick, ten seconds of boost reach the cap.
    d.run(ticksIn(10.0), throttle(1.0F, true), true);
    // The speed is an exact cap, not an approach toward it.
    EXPECT_NEAR(d.speed(), 2300.0, 1e-9);

    // An empty tank pushes nothing.
    Driving empty;
    empty.boost = 0.0F;
    Driving plain;
    empty.run(ticksIn(1.0), throttle(1.0F, true));
    plain.run(ticksIn(1.0), throttle(1.0F));
    // Exact equality: with an empty tank, holding boost changes nothing at all.
    EXPECT_EQ(empty.speed(), plain.speed());
}

TEST(CarPhysics, BrakingAndRollingSlowTheCarToAStandstill) {
    struct Case {
        const char* what;
        float throttle;
        double deceleration;
    };
    // After 0.25 s, braking leaves 1000 − 875 = 125 and rolling leaves 1000 − 131.25 = 868.75.
    for (const Case c : {Case{"braking", -1.0F, 3500.0}, Case{"rolling", 0.0F, 525.0}}) {
        Driving d;
        d.car.velocity = Vec3{1000.0, 0.0, 0.0};
        d.run(ticksIn(0.25), throttle(c.throttle));
        EXPECT_NEAR(d.speed(), 1000.0 - c.deceleration * 0.25, 1e-6) << c.what;
        // Both cases finish at throttle 0. The braking car then rolls from 125, which takes about
        // 0.238 s, well inside the 0.286 s plus one tick given here.
        d.run(ticksIn(1000.0 / c.deceleration) + 1, throttle(0.0F));
        // The exact zero shows that the slowdown stops at rest and does not carry the speed below
        // zero.
        EXPECT_EQ(d.speed(), 0.0) << c.what << ": it stops, and does not roll back";
    }
    // Held on, the throttle against the motion stops the car and then drives it backwards.
    Driving reverse;
    reverse.car.velocity = Vec3{1000.0, 0.0, 0.0};
    // Braking from 1000 stops the car after about 0.286 s, leaving the rest of the second to drive
    // it backwards.
    reverse.run(ticksIn(1.0), throttle(-1.0F));
    EXPECT_LT(reverse.car.velocity.x, 0.0);
}

TEST(CarPhysics, AFullSteerDrivesTheCircleOfItsSpeedsCurvature) {
    // Each speed comes with its curvature, and the radius is 1/curvature. At 500 that is about
    // 251, so the circle is about 502.5 across.
    for (const auto& [speed, curvature] : {std::pair{500.0, 0.00398}, {1000.0, 0.00235}, {2300.0, 0.00088}}) {
        Driving d;
        d.car.velocity = Vec3{speed, 0.0, 0.0};
        // A throttle just off zero holds the speed: no rolling resistance, next to no push.
        ControllerInput input = throttle(1e-9F);
        input.Steer = 1.0F;
        const Vec3 start = d.car.location;
        double widest = 0.0;
        // The car turns at curvature × speed radians per second. At 500 that is about 1.99 rad/s,
        // so a lap takes about 3.16 s.
        const int lap = ticksIn(2.0 * std::numbers::pi / (curvature * speed));
        for (int i = 0; i < lap; ++i) {
            d.run(1, input);
            // The greatest distance from the start is the circle's diameter, reached halfway
            // round.
            widest = std::fmax(widest, simhost::length(d.car.location - start));
            // After a quarter lap the car should be about one radius to the side. Requiring only
            // half a radius checks the direction of the turn, not its size.
            if (i == lap / 4) {
                EXPECT_GT(d.car.location.y, 0.5 / curvature) << "a full steer right turns toward +y, the car's right";
            }
        }
        // The diameter must come within 0.2% of 2/curvature.
        EXPECT_NEAR(widest, 2.0 / curvature, 0.002 * 2.0 / curvature) << "at " << speed;
        // After a whole lap, the car must be back within one tick's travel of where it started.
        EXPECT_LT(simhost::length(d.car.location - start), speed * tickSeconds) << "a whole lap, back at the start";
    }
}

TEST(CarPhysics, TheHandbrakeTurnsTheCarSharperThanItsVelocityWhichSlides) {
    // Returns the heading angle and the velocity angle in radians, taken with atan2, after 0.25 s
    // of full steer with or without the handbrake.
    const auto turned = [](bool handbrake) {
        Driving d;
        d.car.velocity = Vec3{1000.0, 0.0, 0.0};
        ControllerInput input = throttle(1e-9F);
        input.Steer = 1.0F;
        input.Handbrake = handbrake;
        d.run(ticksIn(0.25), input);
        const simhost::Axes axes = simhost::axesOf(d.car);
        return std::pair{std::atan2(axes.forward.y, axes.forward.x), std::atan2(d.car.velocity.y, d.car.velocity.x)};
    };
    const auto [gripHeading, gripMotion] = turned(false);
    const auto [slideHeading, slideMotion] = turned(true);
    EXPECT_NEAR(gripMotion, gripHeading, 1e-9) << "with grip the car goes where it faces";
    // The handbrake's sharper heading must be within 5% of handbrakeTurnFactor times the heading
    // reached with grip.
    EXPECT_NEAR(slideHeading, simhost::handbrakeTurnFactor * gripHeading, 0.05 * slideHeading);
    // The velocity must trail the heading by at least 0.1 rad.
    EXPECT_LT(slideMotion, slideHeading - 0.1) << "its velocity lags: a slide";
    EXPECT_GT(slideMotion, 0.0) << "the slide wears away toward the heading";
}

TEST(CarPhysics, AJumpRisesAsItsPushAndItsHoldGiveAndLandsWhereItLeft) {
    // Tracks the highest point from the press until the car is back on the floor, giving up after
    // 3 s.
    const auto apex = [](int heldTicks) {
        Driving d;
        ControllerInput jump;
        jump.Jump = true;
        double highest = 0.0;
        // The i == 0 term lets the first tick run while the car is still on the ground, before the
        // jump has lifted it.
        for (int i = 0; i < ticksIn(3.0) && (i == 0 || !d.car.onGround); ++i) {
            // The jump is held for heldTicks ticks, then released for the rest of the flight.
            d.run(1, i < heldTicks ? jump : ControllerInput{});
            highest = std::fmax(highest, d.height());
        }
        EXPECT_TRUE(d.car.onGround);
        // An exact landing: the car is put back at rest height with no vertical speed.
        EXPECT_EQ(d.car.location.z, simhost::carRestHeight);
        EXPECT_EQ(d.car.velocity.z, 0.0);
        return highest;
    };
    constexpr double g = simhost::carGravity;
    constexpr double v0 = simhost::jumpSpeed;
    // A press of one tick: the push alone, v0²/2g.
    EXPECT_NEAR(apex(1), v0 * v0 / (2.0 * g), 0.02 * v0 * v0 / (2.0 * g));
    // Held: the hold's push less gravity for 0.2 s after the press, then a free rise.
    constexpr double hold = 0.2;
    constexpr double rising = simhost::jumpHoldAcceleration - g;
    constexpr double vHeld = v0 + rising * hold;
    // The height is the rise while held, v0·0.2 + (hold − g)·0.2²/2, plus the free rise from
    // vHeld, vHeld²/2g.
    const double held = v0 * hold + rising * hold * hold / 2.0 + vHeld * vHeld / (2.0 * g);
    // The ticks take gravity before each move, which keeps them a little below the continuous rise.
    EXPECT_NEAR(apex(1 + ticksIn(hold)), held, 0.02 * held);
    // Holding for 1 s gives exactly the apex of a press held for 1 + 0.2 s of ticks.
    EXPECT_EQ(apex(ticksIn(1.0)), apex(1 + ticksIn(hold))) << "holding longer than 0.2 s adds nothing";
    // Letting go at 0.1 s must leave the apex more than 40 below the full hold.
    EXPECT_LT(apex(ticksIn(0.1)), apex(1 + ticksIn(hold)) - 40.0);
}

TEST(CarPhysics, ASecondPressIsADoubleJumpOrWithTheStickADodge) {
    ControllerInput jump;
    jump.Jump = true;
    // Each copy leaves the floor at 800 forward with a one-tick press, then flies 0.3 s with no
    // input.
    const auto airborne = [&] {
        Driving d;
        d.car.velocity = Vec3{800.0, 0.0, 0.0};
        d.run(1, jump);
        d.run(ticksIn(0.3), ControllerInput{});
        return d;
    };
    Driving single = airborne();
    Driving twice = airborne();
    single.run(1, ControllerInput{});
    twice.run(1, jump);
    // Run side by side for one more tick, the two copies differ in vertical speed by exactly
    // jumpSpeed.
    EXPECT_NEAR(twice.car.velocity.z - single.car.velocity.z, simhost::jumpSpeed, 1e-9);

    Driving dodge = airborne();
    ControllerInput forward = jump;
    forward.Pitch = -1.0F;  // the stick pushed forward
    dodge.run(1, forward);
    // A forward dodge adds exactly dodgeSpeed along the heading.
    EXPECT_NEAR(dodge.car.velocity.x, 800.0 + simhost::dodgeSpeed, 1e-9);
    // Only one tick of gravity is left, so the rise is zeroed before gravity acts.
    EXPECT_NEAR(dodge.car.velocity.z, -simhost::carGravity * tickSeconds, 1e-9) << "its rise is stopped";

    Driving right = airborne();
    ControllerInput toTheRight = jump;
    toTheRight.Yaw = 1.0F;
    right.run(1, toTheRight);
    // A dodge with the stick to the right adds exactly dodgeSpeed along +y.
    EXPECT_NEAR(right.car.velocity.y, simhost::dodgeSpeed, 1e-9) << "+y is the car's right";

    // One second jump only, and only within 1.25 s of the first.
    for (const double wait : {0.0, 1.3}) {
        Driving again = airborne();
        // This press uses up the second jump. In both cases the later press comes after it.
        again.car.velocity.z = 2000.0;  // high enough to be in the air still
        again.run(1, jump);
        again.run(ticksIn(wait) + 1, ControllerInput{});
        // A copy taken before the press, so one tick with the press and one without can be
        // compared.
        Driving control = again;
        const double before = again.car.velocity.z;
        again.run(1, jump);
        control.run(1, ControllerInput{});
        // The press must change nothing: the vertical speed equals that of the copy given no
        // press.
        EXPECT_EQ(again.car.velocity.z, control.car.velocity.z) << "a press after " << wait << " s";
        // Gravity still slows the rise on that tick.
        EXPECT_LT(again.car.velocity.z, before);
    }
}

TEST(CarPhysics, TheStickTurnsTheCarInTheAirUpToItsTopSpinAndItLandsUpright) {
    Driving d;
    d.car.location.z = 1000.0;
    d.car.onGround = false;
    simhost::setRotation(d.car, Rotator{0, 16384, 0});  // facing +y
    ControllerInput roll;
    roll.Roll = 1.0F;
    d.run(ticksIn(0.05), roll);
    // After 0.05 s the spin has grown linearly, at rollAcceleration for that many ticks, without
    // reaching the cap.
    EXPECT_NEAR(simhost::length(d.car.spin), simhost::rollAcceleration * ticksIn(0.05) * tickSeconds, 1e-9);
    d.run(ticksIn(1.0), roll);
    // After a further second of roll, the spin sits exactly at carMaxSpin.
    EXPECT_NEAR(simhost::length(d.car.spin), simhost::carMaxSpin, 1e-9);
    EXPECT_NEAR(std::fabs(d.car.spin.y), simhost::carMaxSpin, 1e-6) << "about its nose, along +y";
    while (!d.car.onGround) d.run(1, ControllerInput{});
    const Rotator landed = simhost::rotatorOf(d.car);
    EXPECT_EQ(landed.Pitch, 0);
    EXPECT_EQ(landed.Roll, 0);
    EXPECT_EQ(landed.Yaw, 16384) << "its heading kept";
    // Landing clears pitch and roll, keeps the yaw, and stops all spin.
    EXPECT_EQ(simhost::length(d.car.spin), 0.0);
}

TEST(CarPhysics, EachStickAxisTurnsTheCarItsWayInTheAir) {
    struct Case {
        const char* what;
        ControllerInput input;
        // After a short turn: which axis moved toward which world direction.
        Vec3 simhost::Axes::*axis;
        Vec3 toward;
    };
    ControllerInput noseUp, noseRight, rollRight;
    noseUp.Pitch = 1.0F;
    noseRight.Yaw = 1.0F;
    rollRight.Roll = 1.0F;
    // Facing +x, right is +y and up is +z.
    for (const Case& c : {Case{"pitch +1 lifts the nose", noseUp, &simhost::Axes::forward, Vec3{0, 0, 1}},
                          Case{"yaw +1 turns the nose right", noseRight, &simhost::Axes::forward, Vec3{0, 1, 0}},
                          Case{"roll +1 drops the right side", rollRight, &simhost::Axes::right, Vec3{0, 0, -1}}}) {
        Driving d;
        d.car.location.z = 1000.0;
        d.car.onGround = false;
        d.run(ticksIn(0.2), c.input);
        // A dot product above 0.05 after 0.2 s shows the chosen axis has tipped toward the
        // expected direction.
        EXPECT_GT(simhost::dot(simhost::axesOf(d.car).*(c.axis), c.toward), 0.05) << c.what;
    }
}

TEST(CarPhysics, AWriteOfAnyFiniteStateLeavesTheCarFinite) {
    Driving d;
    d.car.velocity = Vec3{1e31, 2e30, 0.0};  // a finite float, as a write may give
    ControllerInput steer = throttle(1.0F);
    steer.Steer = 1.0F;
    // Two ticks of full throttle and full steer are run from a velocity near the limit of a float.
    d.run(2, steer);
    EXPECT_TRUE(std::isfinite(d.car.location.x) && std::isfinite(d.car.orientation[0])) << d.car.location.x;
    // Even from 1e31, one step brings the speed back to the 2300 cap.
    EXPECT_LE(d.speed(), 2300.0 + 1e-6);

    Driving far;
    far.car.location = Vec3{1e30, 0.0, simhost::carRestHeight};
    far.run(1, ControllerInput{});
    // The centre comes to rest one nose-reach, hitboxForward + hitboxLength/2, inside the side
    // wall.
    EXPECT_NEAR(far.car.location.x, simhost::arenaHalfWidth - simhost::hitboxForward - simhost::hitboxLength / 2.0,
                1e-6)
        << "back at the wall it was written beyond";

    // Pressed down harder than a jump lifts it, it is still on the floor and can jump again.
    Driving pressed;
    pressed.car.velocity = Vec3{0.0, 0.0, -1000.0};
    ControllerInput jump;
    jump.Jump = true;
    // A downward speed of 1000 cancels this press: the car stays grounded and no jump is recorded.
    pressed.run(1, jump);
    EXPECT_TRUE(pressed.car.onGround);
    EXPECT_EQ(pressed.car.ticksSinceJump, -1);
    // A tick with the button released comes between the two presses.
    pressed.run(1, ControllerInput{});
    pressed.run(1, jump);
    EXPECT_FALSE(pressed.car.onGround);
}

TEST(CarPhysics, WallsStopTheCarsHitbox) {
    struct Case {
        const char* what;
        std::int32_t yaw;
        double Vec3::*along;
        double wall;
    };
    // The distance from the car's centre to the front of its hitbox.
    constexpr double nose = simhost::hitboxForward + simhost::hitboxLength / 2.0;
    for (const Case c : {Case{"side wall", 0, &Vec3::x, simhost::arenaHalfWidth},
                         Case{"back wall beside the goal", 16384, &Vec3::y, simhost::arenaHalfLength}}) {
        Driving d;
        // The side-wall case starts at x = 3000 facing +x. The back-wall case starts at y = 4000
        // facing +y, at x = 2000.
        d.car.location = c.along == &Vec3::x ? Vec3{3000.0, 0.0, simhost::carRestHeight}
                                             : Vec3{2000.0, 4000.0, simhost::carRestHeight};
        simhost::setRotation(d.car, Rotator{0, c.yaw, 0});
        // Three seconds of full boost with the tank refilled each tick drive the car into the
        // wall.
        d.run(ticksIn(3.0), throttle(1.0F, true), true);
        EXPECT_NEAR(d.car.location.*c.along, c.wall - nose, 1e-6) << c.what;
        // Only the velocity component into the wall is checked; it ends at zero.
        EXPECT_NEAR(d.car.velocity.*c.along, 0.0, 1e-6) << c.what;
    }
}

TEST(CarPhysics, AnInputIsClampedAndANaNOneRefused) {
    ControllerInput wild;
    wild.Throttle = 3.0F;
    wild.Steer = -7.0F;
    // Each axis is clamped to [−1, 1], so 3 becomes 1 and −7 becomes −1.
    const ControllerInput kept = simhost::clampedInput(wild);
    EXPECT_EQ(kept.Throttle, 1.0F);
    EXPECT_EQ(kept.Steer, -1.0F);
    // Values out of range are not NaN, so the input is not refused.
    EXPECT_FALSE(simhost::hasNaN(wild));
    // A single NaN axis, here Roll, is enough to make hasNaN true.
    wild.Roll = std::nanf("");
    EXPECT_TRUE(simhost::hasNaN(wild));
}

}  // namespace
