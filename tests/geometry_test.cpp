// Distance, torsion angle and degree-to-radian conversion, to the last bit.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/geometry_primitives.h"

namespace quelvar {
namespace {

TEST(Dist, ExactValues)
{
    EXPECT_EQ(dist({0, 0, 0}, {1, 2, 2}), 3.0f);
    EXPECT_EQ(dist({1.5f, -2, 7}, {1.5f, -2, 7}), 0.0f);
}

struct TorsionCase {
    const char* name;
    Coord p1, p4;
    float expected;  // NaN: not a number
};

class Torsion : public ::testing::TestWithParam<TorsionCase> {};

TEST_P(Torsion, SignedDegreesWithSinglePrecisionPi)
{
    const TorsionCase& c = GetParam();
    const float angle = calcDihead(c.p1, {0, 0, 0}, {0, 0, 1}, c.p4);
    if (std::isnan(c.expected)) {
        EXPECT_TRUE(std::isnan(angle)) << angle;
    } else {
        EXPECT_EQ(angle, c.expected);
        EXPECT_EQ(std::signbit(angle), std::signbit(c.expected));
    }
}

const float kNaN = std::nanf("");

INSTANTIATE_TEST_SUITE_P(Cases, Torsion,
                         ::testing::Values(TorsionCase{"Plus90", {1, 0, 0}, {0, 1, 1}, 90.0000763f},
                                           TorsionCase{"Minus90", {1, 0, 0}, {0, -1, 1}, -90.0000763f},
                                           // Exact trans: the sign value is zero, so the angle is negative.
                                           TorsionCase{"ExactTrans", {1, 0, 0}, {-1, 0, 1}, -180.000153f},
                                           TorsionCase{"ExactCis", {1, 0, 0}, {1, 0, 1}, -0.0f},
                                           // Rounding puts the cosine at -1.0000001 and 1.0000001: clamped.
                                           TorsionCase{
                                               "TransCosineBeyondMinusOne", {1, 1, 0}, {-1, -1, 1}, -180.000153f},
                                           TorsionCase{"CisCosineBeyondOne", {1, 1, 0}, {1, 1, 1}, -0.0f},
                                           // p1, p2, p3 on one line: the first normal is exactly zero.
                                           TorsionCase{"CollinearIsNaN", {0, 0, -1}, {0, 1, 1}, kNaN},
                                           TorsionCase{"CoincidentIsNaN", {0, 0, 0}, {0, 1, 1}, kNaN}),
                         [](const ::testing::TestParamInfo<TorsionCase>& info) { return info.param.name; });

TEST(Radian, MultipliesFirstThenDivides)
{
    EXPECT_EQ(radian(180.0f), PI);
    EXPECT_EQ(radian(90.0f), 1.57079506f);
    EXPECT_EQ(radian(0.0f), 0.0f);
}

}  // namespace
}  // namespace quelvar
