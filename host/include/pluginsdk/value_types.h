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

// A colour with channels from 0 to 255 (not 0 to 1).
struct LinearColor {
    float R = 0.0F;
    float G = 0.0F;
    float B = 0.0F;
    float A = 0.0F;
};
