// Colours as console text: "#RRGGBBAA", or "#RRGGBB" with alpha 255.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pluginsdk/value_types.h"

namespace simhost {

std::optional<LinearColor> parseColorText(std::string_view text);
// Channels are clamped to 0..255 and rounded to the nearest whole value.
std::string formatColorText(LinearColor color);

}  // namespace simhost
