// Plain values that cross the host boundary. They carry no behaviour and no
// ownership, so plugin and host can copy them freely.
#pragma once

#include <cstdint>

// A point or direction in world units (the arena floor is z = 0, up is +z).
struct Vector {
    float X = 0.0F;
    float Y = 0.0F;
    float Z = 0.0F;
};

// A point or size on the canvas, in pixels from the top-left corner.
struct Vector2F {
    float X = 0.0F;
    float Y = 0.0F;
};

// An orientation in rotation units: 65536 units make one full turn.
struct Rotator {
    std::int32_t Pitch = 0;
    std::int32_t Yaw = 0;
    std::int32_t Roll = 0;
};

// What a car's driver holds: each axis from −1 to 1 (the host clamps it), each button pressed or not.
// Throttle +1 drives forward; Steer +1 turns right; in the air Pitch +1 lifts the nose, Yaw +1 turns
// it right and Roll +1 rolls the car to the right.
struct ControllerInput {
    float Throttle = 0.0F;
    float Steer = 0.0F;
    float Pitch = 0.0F;
    float Yaw = 0.0F;
    float Roll = 0.0F;
    bool Jump = false;
    bool ActivateBoost = false;
    bool Handbrake = false;
};

// A colour with channels from 0 to 255 (not 0 to 1).
struct LinearColor {
    float R = 0.0F;
    float G = 0.0F;
    float B = 0.0F;
    float A = 0.0F;
};
