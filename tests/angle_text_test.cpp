// The angle line's text against the C library's own: std::to_string of every
// float the view cone can log (checked one by one on Linux), the floats on both
// sides of every point where the text changes, the ties, and what falls back.
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "overlay/angle_text.h"

namespace {

// The largest angle std::acos gives a float: the float nearest pi, just above it.
const std::uint32_t largestAngleBits = std::bit_cast<std::uint32_t>(std::acos(-1.0F));
// The text is made here for every float below 4: the largest of them.
const std::uint32_t largestMadeBits = std::bit_cast<std::uint32_t>(4.0F) - 1;

// The first float in [first, last] whose text differs from the C library's, as a failure message.
testing::AssertionResult sameTextOver(std::uint32_t first, std::uint32_t last) {
    for (std::uint32_t bits = first;; ++bits) {
        const float angle = std::bit_cast<float>(bits);
        if (const std::string made = angleText(angle), library = std::to_string(angle); made != library) {
            return testing::AssertionFailure()
                   << "bits 0x" << std::hex << bits << ": made " << made << ", C library " << library;
        }
        if (bits == last) return testing::AssertionSuccess();
    }
}

TEST(AngleText, TheLargestAngleIsTheFloatNearestPi) {
    EXPECT_EQ(std::bit_cast<float>(largestAngleBits), 3.14159274F);
    EXPECT_EQ(std::to_string(std::bit_cast<float>(largestAngleBits)), "3.141593");
}

// The text changes where angle * 10^6 crosses a half: the float nearest each such point and both
// its neighbours straddle it, whichever way the nearest one lies.
TEST(AngleText, MatchesTheLibraryOnBothSidesOfEveryChangeOfText) {
    for (std::uint32_t step = 0; step <= 3'999'999; ++step) {
        const auto nearest = std::bit_cast<std::uint32_t>(static_cast<float>((step + 0.5) / 1e6));
        ASSERT_TRUE(sameTextOver(nearest - 1, nearest + 1)) << "around " << step << ".5 millionths";
    }
}

// An exact half of a millionth goes to the even neighbour: the floats that are odd multiples of
// 2^-7 are the only ones whose text is a tie.
TEST(AngleText, TiesGoToTheEvenMillionth) {
    EXPECT_EQ(angleText(0.0078125F), "0.007812");
    EXPECT_EQ(angleText(0.0234375F), "0.023438");
    for (int odd = 1; odd < 512; odd += 2) {
        const float tie = static_cast<float>(odd) / 128.0F;
        EXPECT_EQ(angleText(tie), std::to_string(tie)) << odd << "/128";
    }
}

TEST(AngleText, EveryOtherFloatIsTheLibrarysText) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (const float odd : {nan, -nan, infinity, -infinity, -0.0F, -1.5F, 4.0F, 123456.789F, 3.4e38F,
                            std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min(),
                            // floats whose significands are shifted by 63 and by 64 bits
                            std::bit_cast<float>(std::uint32_t{0x2B800000}),
                            std::bit_cast<float>(std::uint32_t{0x2B000000}), std::nextafter(4.0F, 0.0F), 0.0F}) {
        EXPECT_EQ(angleText(odd), std::to_string(odd)) << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(odd);
    }
}

// The C library rounds by the current mode; so does the text made here, by handing it over.
TEST(AngleText, AnotherRoundingModeIsTheLibrarysText) {
    for (const int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        for (const float angle : {0.0078125F, 0.0234375F, 1.0000001F, 3.14159274F}) {
            ASSERT_EQ(std::fesetround(mode), 0);
            const std::string made = angleText(angle);
            const std::string library = std::to_string(angle);
            std::fesetround(FE_TONEAREST);
            EXPECT_EQ(made, library) << angle << " in rounding mode " << mode;
        }
    }
}

#if !defined(_WIN32)
// Every float the text is made for, from 0 to the largest below 4 (the angles are those up to
// the float nearest pi), in shards that ctest runs side by side: about five minutes of one core. The sanitizer build's
// tests leave them out (CMakePresets.json), as the code they check has no memory of its own to get wrong. (The Windows
// C library formats one float in about a third of a microsecond and no faster on more threads: there the changes of
// text above stand for the whole range.)
class EveryAngle : public testing::TestWithParam<std::uint32_t> {};
constexpr std::uint32_t shards = 16;

TEST_P(EveryAngle, IsTheLibrarysText) {
    const std::uint64_t count = std::uint64_t{largestMadeBits} + 1;
    const auto first = static_cast<std::uint32_t>(count * GetParam() / shards);
    const auto last = static_cast<std::uint32_t>(count * (GetParam() + 1) / shards - 1);
    EXPECT_TRUE(sameTextOver(first, last));
}

INSTANTIATE_TEST_SUITE_P(Shard, EveryAngle, testing::Range(std::uint32_t{0}, shards));
#endif

}  // namespace
