/*
 * Turns held keys and an optional gamepad into one ControllerInput. Keys give axes of -1, 0 or 1,
 * and the gamepad gives analog axes with a dead zone on the stick. driverInput merges the two axis
 * by axis, keeping the larger push, and button by button, keeping either press.
 */
#include "play/driver_input.h"

#include <cmath>

namespace simhost {

namespace {

ControllerInput fromKeys(const std::set<std::string>& keys) {
    const auto held = [&](const char* name) { return keys.count(name) != 0 ? 1.0F : 0.0F; };
    // Either key of a pair counts only once, so W and Up together still give 1, while W with S
    // cancels to 0.
    const float forward = std::fmax(held("w"), held("up")) - std::fmax(held("s"), held("down"));
    const float right = std::fmax(held("d"), held("right")) - std::fmax(held("a"), held("left"));
    ControllerInput input;
    input.Throttle = forward;
    input.Steer = right;
    // Forward tips the nose down in the air, so pitch is the negated forward axis.
    input.Pitch = -forward;
    input.Yaw = right;
    input.Roll = held("e") - held("q");
    input.Jump = held("space") != 0.0F;
    input.ActivateBoost = held("shift") != 0.0F;
    input.Handbrake = held("ctrl") != 0.0F;
    return input;
}

// Each axis is zeroed on its own: leftX 0.1 gives 0, while leftY 0.5 passes unchanged.
float outsideDeadZone(float axis) { return std::fabs(axis) < stickDeadZone ? 0.0F : axis; }

ControllerInput fromGamepad(const GamepadState& pad) {
    ControllerInput input;
    input.Throttle = pad.rightTrigger - pad.leftTrigger;
    input.Steer = outsideDeadZone(pad.leftX);
    input.Pitch = outsideDeadZone(pad.leftY);  // the stick pulled toward the player lifts the nose
    input.Yaw = input.Steer;
    input.Roll = (pad.rightShoulder ? 1.0F : 0.0F) - (pad.leftShoulder ? 1.0F : 0.0F);
    input.Jump = pad.a;
    input.ActivateBoost = pad.b;
    input.Handbrake = pad.x;
    return input;
}

// Keeps the value of larger magnitude, with its sign; on a tie the keyboard's a wins. For example,
// keys 1 and stick -0.4 give 1.
float further(float a, float b) { return std::fabs(b) > std::fabs(a) ? b : a; }

}  // namespace

ControllerInput driverInput(const std::set<std::string>& keys, const std::optional<GamepadState>& gamepad) {
    ControllerInput input = fromKeys(keys);
    if (!gamepad) return input;
    const ControllerInput pad = fromGamepad(*gamepad);
    for (auto axis : {&ControllerInput::Throttle, &ControllerInput::Steer, &ControllerInput::Pitch,
                      &ControllerInput::Yaw, &ControllerInput::Roll}) {
        input.*axis = further(input.*axis, pad.*axis);
    }
    for (auto button : {&ControllerInput::Jump, &ControllerInput::ActivateBoost, &ControllerInput::Handbrake}) {
        input.*button = input.*button || pad.*button;
    }
    return input;
}

}  // namespace simhost
