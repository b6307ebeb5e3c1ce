// The view-cone test, seen through the overlay: which pads are drawn for a
// given angle off the line of sight, and the angle line each test writes.
#include <cmath>
#include <numbers>

#include <ostream>

#include <gtest/gtest.h>

#include "support/padwatch_host.h"
#include "support/reference_math.h"

namespace {

const Vector pad2{3584, 0, 73};

std::int32_t unitsOf(double degrees) { return static_cast<std::int32_t>(std::lround(degrees * 65536.0 / 360.0)); }

struct ConeCase {
    const char* what;
    double offAxisDegrees;  // how far the camera is turned away from the pad
    float fov;              // 57: cone 0, 90: cone 1, 120: cone 2, 175: cone 3
    bool drawn;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ConeCase& c, std::ostream* os) { *os << c.what; }

class ViewCone : public testing::TestWithParam<ConeCase> {};

TEST_P(ViewCone, DrawsOnlyInsideTheCone) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(50.0);
    padwatch.pickupAt(pad2);
    padwatch.setTime(50.5);
    padwatch.lookAlongX(Vector{pad2.X - 600, pad2.Y, pad2.Z}, GetParam().fov);
    padwatch.host.world().camera().pose.rotation.Yaw = unitsOf(GetParam().offAxisDegrees);

    const std::size_t before = padwatch.consoleSize();
    EXPECT_EQ(padwatch.frame().size(), GetParam().drawn ? 1U : 0U);
    EXPECT_EQ(padwatch.consoleSize(), before + 1) << "one angle line per tested pad, drawn or not";
}

INSTANTIATE_TEST_SUITE_P(
    Overlay, ViewCone,
    testing::Values(ConeCase{"ahead_cone_0", 0, 57, true}, ConeCase{"ahead_cone_1", 0, 90, true},
                    ConeCase{"aside_cone_1", 90, 90, false}, ConeCase{"aside_cone_2", 90, 120, true},
                    ConeCase{"behind_cone_2", 180, 120, false}, ConeCase{"behind_cone_3", 180, 175, false},
                    ConeCase{"deg57_cone_1", 57, 90, true}, ConeCase{"deg58_cone_1", 58, 90, false},
                    ConeCase{"deg57_other_side", -57, 90, true}, ConeCase{"slightly_off_cone_0", 1, 57, false}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(ViewConeLine, IsTheAngleInRadiansAsFixedTextWithSixDecimals) {
    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(50.0);
    padwatch.pickupAt(pad2);
    padwatch.lookAlongX(Vector{pad2.X - 600, pad2.Y, pad2.Z});
    padwatch.frame();
    padwatch.host.world().camera().pose.rotation.Yaw = unitsOf(90);
    padwatch.frame();
    EXPECT_EQ(padwatch.consoleSince(0), (std::vector<std::string>{"3.141593", "1.570796"}));
}

// A camera above pad 2 looking down at it along its own line of sight: the
// float cosine rounds to just below -1 here, where an unclamped arc cosine
// would give not-a-number and hide a pad that is dead ahead.
TEST(ViewConeLine, ARoundedCosineBeyondMinusOneStillCountsAsDeadAhead) {
    const Rotator rotation{-3000, 3298, 0};
    const Vector f = testsupport::referenceForward(rotation);
    const Vector camera{static_cast<float>(3584.0 - 600.0 * f.X), static_cast<float>(0.0 - 600.0 * f.Y),
                        static_cast<float>(73.0 - 600.0 * f.Z)};
    Vector t{camera.X - pad2.X, camera.Y - pad2.Y, camera.Z - pad2.Z};
    const float tl = std::sqrt(t.X * t.X + t.Y * t.Y + t.Z * t.Z);
    t = Vector{t.X / tl, t.Y / tl, t.Z / tl};
    const float unclamped = (t.X * f.X + t.Y * f.Y + t.Z * f.Z) / std::sqrt(f.X * f.X + f.Y * f.Y + f.Z * f.Z) *
                            std::sqrt(t.X * t.X + t.Y * t.Y + t.Z * t.Z);
    ASSERT_LT(unclamped, -1.0F) << "this direction no longer shows the rounding";
    ASSERT_TRUE(std::isnan(std::acos(unclamped)));

    testsupport::PadwatchHost padwatch;
    padwatch.command("enable 1");
    padwatch.setTime(50.0);
    padwatch.pickupAt(pad2);
    padwatch.host.world().camera().pose.location = camera;
    padwatch.host.world().camera().pose.rotation = rotation;
    padwatch.host.world().camera().pose.fov = 57.0F;  // cone 0: only dead ahead passes
    EXPECT_EQ(padwatch.frame().size(), 1U);
    EXPECT_EQ(padwatch.consoleSince(0), std::vector<std::string>{"3.141593"});
}

}  // namespace
