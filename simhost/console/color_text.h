// Colours as console text: "#RRGGBBAA", or "#RRGGBB" with alpha 255.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pluginsdk/value_types.h"

namespace simhost {

std::optional<LinearColor> parseColorText(std::string_view text);
// A channel within 0..255 (NaN: 0), and a colour of such channels: what a colour variable holds.
float clampedChannel(float channel);
LinearColor clampedColor(LinearColor color);
// Channels are clamped to 0..255 and rounded to the nearest whole value.
std::string formatColorText(LinearColor color);

}  // namespace simhost
