// Which pickups start which pad's timer, and what clears them.
#include <ostream>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"

namespace {

// Marks a case where the pickup should land in no slot; only 0 to 5 can index the six-slot vector
// that the test builds.
constexpr int none = -1;

// One pickup position and the pad slot it should stamp; what names the case in test output through
// PrintTo and PrintToStringParamName.
struct PickupCase {
    const char* what;
    Vector car;
    int slot;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const PickupCase& c, std::ostream* os) { *os << c.what; }

class PickupMatching : public testing::TestWithParam<PickupCase> {};

// Each case starts from a fresh host with the clock at 42.25, so a matching pickup writes exactly
// 42.25 into its own slot and every other slot stays 0.
TEST_P(PickupMatching, RecordsIntoTheMatchingSlotOnly) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(42.25);
    padwatch.pickupAt(GetParam().car);
    std::vector<float> expected(6, 0.0F);
    if (GetParam().slot != none) expected[static_cast<std::size_t>(GetParam().slot)] = 42.25F;
    EXPECT_EQ(padwatch.padwatch().pickupTimes, expected);
}

// The cases bracket a 500-unit reach that includes its edge: pad 2 sits at x = 3584, so x = 3084
// is exactly 500 away and x = 3083.99 just past it; pad 0 sits at z = 73, so z = 573 is 500 above
// it and z = 574 is 501.
INSTANTIATE_TEST_SUITE_P(Padwatch, PickupMatching,
                         testing::Values(PickupCase{"on_pad_0", {3072, 4096, 17}, 0},
                                         PickupCase{"on_pad_5", {-3072, -4096, 73}, 5},
                                         PickupCase{"exactly_500_from_pad_2", {3084, 0, 73}, 2},
                                         PickupCase{"just_past_500_from_pad_2", {3083.99F, 0, 73}, none},
                                         PickupCase{"500_straight_above_pad_0", {3072, 4096, 573}, 0},
                                         PickupCase{"501_straight_above_pad_0", {3072, 4096, 574}, none},
                                         PickupCase{"midfield", {0, 0, 17}, none}),
                         testing::PrintToStringParamName());

// Pads 2 and 4 share one spot, yet only slot 2 is stamped, so the lowest-index match takes the
// pickup and pad 4's slot stays 0.
TEST(Pickups, FirstPadInIndexOrderWins) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.padwatch().padLocations.at(4) = {3584.0F, 0.0F, 73.0F};  // pad 4 moved onto pad 2
    padwatch.setTime(3.0);
    padwatch.pickupAt(Vector{3584, 0, 73});
    EXPECT_EQ(padwatch.padwatch().pickupTimes, (std::vector<float>{0, 0, 3, 0, 0, 0}));
}

// The three gates are checked in turn on one host. At the last one the clock reads 0.0, and a
// pickup then would write the same 0 that marks an empty slot.
TEST(Pickups, NothingIsRecordedWhenDisabledWithoutGameOrAtClockZero) {
    testsupport::PadwatchHost padwatch;
    const std::vector<float> idle(6, 0.0F);
    padwatch.setTime(5.0);
    padwatch.pickupAt(Vector{3072, 4096, 17});
    EXPECT_EQ(padwatch.padwatch().pickupTimes, idle) << "disabled";

    padwatch.command("enable 1");
    padwatch.host.world().setGameStatePresent(false);
    padwatch.pickupAt(Vector{3072, 4096, 17});
    EXPECT_EQ(padwatch.padwatch().pickupTimes, idle) << "no game state";

    padwatch.host.world().setGameStatePresent(true);
    padwatch.setTime(0.0);
    padwatch.pickupAt(Vector{3072, 4096, 17});
    EXPECT_EQ(padwatch.padwatch().pickupTimes, idle) << "clock at 0.0 reads as no timer";
}

// Both pickups hit pad 3, and its slot ends at the later time, 4.5, rather than keeping 1.0.
TEST(Pickups, ASecondPickupRestartsTheTimer) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(1.0);
    padwatch.pickupAt(Vector{-3584, 0, 73});
    padwatch.setTime(4.5);
    padwatch.pickupAt(Vector{-3584, 0, 73});
    EXPECT_EQ(padwatch.padwatch().pickupTimes.at(3), 4.5F);
}

class ResetEvent : public testing::TestWithParam<const char*> {};

// A pickup at each pad's own location fills all six slots with 2.0 before the event fires. Once
// every slot is cleared, the next frame draws nothing.
TEST_P(ResetEvent, ClearsEverySlot) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(2.0);
    for (const auto& pad : padwatch.padwatch().padLocations) padwatch.pickupAt(Vector{pad[0], pad[1], pad[2]});
    ASSERT_EQ(padwatch.padwatch().pickupTimes, std::vector<float>(6, 2.0F));
    padwatch.host.fireEvent(GetParam());
    EXPECT_EQ(padwatch.padwatch().pickupTimes, std::vector<float>(6, 0.0F));
    EXPECT_TRUE(padwatch.frame().empty());
}

// Runs once with the replay function's name and once with the reset function's name, and both must
// clear every slot.
INSTANTIATE_TEST_SUITE_P(Padwatch, ResetEvent, testing::Values(simhost::replayFunction, simhost::resetFunction));

}  // namespace
