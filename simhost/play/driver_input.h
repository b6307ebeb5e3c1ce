// What the player's car's driver holds in `play`: the keys (W/S or up/down drive and reverse, and in
// the air tip the nose down and up; A/D or left/right steer, and in the air yaw; Q/E roll; Space
// jumps, Shift boosts, Ctrl is the handbrake) and a game controller's (the triggers drive and
// reverse, the left stick steers, pitches and yaws, the shoulder buttons roll, A jumps, B boosts,
// X is the handbrake), together: each axis the one pushed further, each button either.
#pragma once

#include <optional>
#include <set>
#include <string>

#include "backend/window_backend.h"
#include "pluginsdk/value_types.h"

namespace simhost {

// A stick nearer its centre than this, on either axis, counts as at rest there.
inline constexpr float stickDeadZone = 0.15F;

ControllerInput driverInput(const std::set<std::string>& keys, const std::optional<GamepadState>& gamepad);

}  // namespace simhost
