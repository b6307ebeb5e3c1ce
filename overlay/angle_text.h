// The text std::to_string gives a float ("%f": six decimals, rounded to
// nearest with ties to even), made for the angles the view cone logs without
// the C library's arbitrary-precision formatter.
#pragma once

#include <string>

// Byte for byte the text of std::to_string(angle). Angles in [0, 4) under the
// default rounding mode are made here from the float's bits; anything else
// (negative, infinite, not-a-number, another rounding mode) is the C library's.
std::string angleText(float angle);
