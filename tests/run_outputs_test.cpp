// What a run writes beside its logs, decided before anything is rendered: the frames a contact
// sheet shows.
#include <vector>

#include <gtest/gtest.h>

#include "run/run_outputs.h"

namespace {

TEST(ContactSheet, PicksFramesEvenlyWithTheFirstAndLast) {
    using simhost::contactSheetPicks;
    EXPECT_TRUE(contactSheetPicks(0).empty());
    EXPECT_EQ(contactSheetPicks(1), std::vector<std::size_t>{0});
    EXPECT_EQ(contactSheetPicks(5), (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(contactSheetPicks(181), (std::vector<std::size_t>{0, 16, 32, 49, 65, 81, 98, 114, 130, 147, 163, 180}));
}

}  // namespace
