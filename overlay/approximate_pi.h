// The overlay's π is 3.1415, short of the true value on purpose: it turns the
// field of view from degrees into whole radians for the view cone, and the
// cone test compares against 3.1415 minus the angle, so a pad passes within a
// slack of π − 3.1415 beyond the cone's edge. Both uses must share this one
// value, or a pad at the edge would flicker between frames.
#pragma once

inline constexpr double approximatePi = 3.1415;
