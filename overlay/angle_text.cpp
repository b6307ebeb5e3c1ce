#include "overlay/angle_text.h"

#include <bit>
#include <cfenv>
#include <cstdint>

namespace {

constexpr std::uint32_t firstOutside = 0x40800000;  // the bits of 4.0F: every float in [0, 4) is below them
constexpr std::uint32_t fractionBits = 23;
constexpr std::uint32_t fractionMask = (std::uint32_t{1} << fractionBits) - 1;
constexpr std::uint32_t hiddenBit = std::uint32_t{1} << fractionBits;
// A float is fraction * 2^(exponent field - 150), or fraction * 2^-149 when subnormal.
constexpr int exponentBias = 150;
constexpr int subnormalShift = 149;
constexpr std::uint64_t millionths = 1'000'000;
constexpr int decimals = 6;

}  // namespace

std::string angleText(float angle) {
    const auto bits = std::bit_cast<std::uint32_t>(angle);
    if (bits >= firstOutside || std::fegetround() != FE_TONEAREST) return std::to_string(angle);

    // angle * 10^6 = scaled / 2^shift exactly: scaled is below 2^24 * 10^6 < 2^44, and shift at least 22.
    const std::uint32_t exponentField = bits >> fractionBits;
    const std::uint64_t fraction = exponentField == 0 ? bits & fractionMask : (bits & fractionMask) | hiddenBit;
    const int shift = exponentField == 0 ? subnormalShift : exponentBias - static_cast<int>(exponentField);
    const std::uint64_t scaled = fraction * millionths;
    std::uint64_t rounded = 0;  // a shift of 64 or more leaves less than 2^-20: rounds to zero
    if (shift < 64) {
        rounded = scaled >> shift;
        const std::uint64_t rest = scaled & ((std::uint64_t{1} << shift) - 1);
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
    }

    // At most 4000000: one whole digit, a point and six decimals.
    std::string text(2 + decimals, '0');
    text[0] = static_cast<char>('0' + rounded / millionths);
    text[1] = '.';
    std::uint64_t rest = rounded % millionths;
    for (int i = 1 + decimals; i >= 2; --i) {
        text[static_cast<std::size_t>(i)] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    return text;
}
