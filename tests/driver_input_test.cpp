// What the player's car's driver holds in play, from the keys and a game controller together.
#include <gtest/gtest.h>

#include "play/driver_input.h"

namespace {

using simhost::driverInput;
using simhost::GamepadState;

// A pad of nullopt stands for no controller at all. Keys are named by strings such as "w", "up" or
// "space".
struct Case {
    const char* what;
    std::set<std::string> keys;
    std::optional<GamepadState> pad;
    ControllerInput expected;
};

// The arguments follow ControllerInput's fields in order, and the three buttons default to not
// held.
ControllerInput input(float throttle, float steer, float pitch, float yaw, float roll, bool jump = false,
                      bool boost = false, bool handbrake = false) {
    return ControllerInput{throttle, steer, pitch, yaw, roll, jump, boost, handbrake};
}

TEST(DriverInput, TheKeysAndAControllerGiveWhatTheDriverHolds) {
    GamepadState stickForwardRight;
    stickForwardRight.leftX = 0.5F;
    stickForwardRight.leftY = -0.8F;
    stickForwardRight.rightTrigger = 0.75F;
    stickForwardRight.a = true;
    GamepadState resting;
    // The expected result leaves steer and pitch at 0, so a stick offset of 0.1 or -0.14 is
    // dropped. The left trigger still drives throttle backwards, to -0.25.
    resting.leftX = 0.1F;  // inside the dead zone
    resting.leftY = -0.14F;
    resting.leftTrigger = 0.25F;
    resting.rightShoulder = true;
    resting.x = true;
    // The cases show that steer and yaw follow the same input while pitch runs opposite to
    // throttle: W gives pitch -1, and the stick's -0.8 gives pitch -0.8. W, S and up together
    // still give a throttle of 0. In the last case throttle is 1 from W rather than 0.75 from the
    // trigger, and pitch is -1 rather than -0.8.
    const Case cases[] = {
        {"nothing held", {}, std::nullopt, input(0, 0, 0, 0, 0)},
        {"W and D: forward and right, the nose down in the air", {"w", "d"}, std::nullopt, input(1, 1, -1, 1, 0)},
        {"the arrows as W/A/S/D", {"down", "left"}, std::nullopt, input(-1, -1, 1, -1, 0)},
        {"W and S at once cancel", {"w", "s", "up"}, std::nullopt, input(0, 0, 0, 0, 0)},
        {"Q and E roll; Space, Shift and Ctrl",
         {"q", "space", "shift", "ctrl"},
         std::nullopt,
         input(0, 0, 0, 0, -1, true, true, true)},
        {"a controller's trigger and stick", {}, stickForwardRight, input(0.75F, 0.5F, -0.8F, 0.5F, 0, true)},
        {"a stick at rest, a trigger back, a shoulder and X",
         {},
         resting,
         input(-0.25F, 0, 0, 0, 1, false, false, true)},
        {"each axis the one pushed further, each button either",
         {"w", "shift"},
         stickForwardRight,
         input(1, 0.5F, -1, 0.5F, 0, true, true)},
    };
    for (const Case& c : cases) {
        const ControllerInput got = driverInput(c.keys, c.pad);
        // Floats are compared exactly, so stick values outside the dead zone must come through
        // unscaled, with 0.5 staying 0.5.
        EXPECT_EQ(got.Throttle, c.expected.Throttle) << c.what;
        EXPECT_EQ(got.Steer, c.expected.Steer) << c.what;
        EXPECT_EQ(got.Pitch, c.expected.Pitch) << c.what;
        EXPECT_EQ(got.Yaw, c.expected.Yaw) << c.what;
        EXPECT_EQ(got.Roll, c.expected.Roll) << c.what;
        EXPECT_EQ(got.Jump, c.expected.Jump) << c.what;
        EXPECT_EQ(got.ActivateBoost, c.expected.ActivateBoost) << c.what;
        EXPECT_EQ(got.Handbrake, c.expected.Handbrake) << c.what;
    }
}

}  // namespace
