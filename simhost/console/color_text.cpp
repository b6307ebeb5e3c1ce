/*
 * Converts colours to and from '#RRGGBB[AA]' text: parsing reads hex pairs of either case, with
 * alpha defaulting to 255; formatting clamps each channel, rounds it and prints four uppercase
 * pairs.
 */
#include "console/color_text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace simhost {

namespace {

std::optional<int> hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// lround rounds halves away from zero, so 127.5 becomes 128, printed as 80.
int toByte(float channel) { return static_cast<int>(std::lround(clampedChannel(channel))); }

}  // namespace

// NaN is tested first because std::clamp would return it unchanged.
float clampedChannel(float channel) { return std::isnan(channel) ? 0.0F : std::clamp(channel, 0.0F, 255.0F); }

LinearColor clampedColor(LinearColor color) {
    return LinearColor{clampedChannel(color.R), clampedChannel(color.G), clampedChannel(color.B),
                       clampedChannel(color.A)};
}

std::optional<LinearColor> parseColorText(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text.front() != '#') return std::nullopt;
    float channels[4] = {0.0F, 0.0F, 0.0F, 255.0F};
    // c runs 0..2 for seven characters and 0..3 for nine; '#FF8000' gives 255, 128, 0 and alpha
    // 255.
    for (std::size_t c = 0; c * 2 + 1 < text.size(); ++c) {
        const auto high = hexDigit(text[1 + c * 2]);
        const auto low = hexDigit(text[2 + c * 2]);
        if (!high || !low) return std::nullopt;
        channels[c] = static_cast<float>(*high * 16 + *low);
    }
    return LinearColor{channels[0], channels[1], channels[2], channels[3]};
}

std::string formatColorText(LinearColor color) {
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", toByte(color.R), toByte(color.G), toByte(color.B), toByte(color.A));
}

}  // namespace simhost
