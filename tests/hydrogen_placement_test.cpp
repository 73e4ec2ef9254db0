// Backbone hydrogens placed from heavy atoms: the geometry of each kind, and
// the coordinates of placed atoms as a PDB record carries them.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "input/glycine_sides.h"
#include "input/hydrogen_placement.h"
#include "pdb/pdb_fields.h"

namespace quelvar::input {
namespace {

Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Point& a, const Point& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(const Point& a) { return std::sqrt(dot(a, a)); }
Point cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The angle a-b-c in degrees.
double angle(const Point& a, const Point& b, const Point& c)
{
    const Point u = minus(a, b), v = minus(c, b);
    return std::acos(dot(u, v) / (length(u) * length(v))) * 180.0 / M_PI;
}

// The bytes a record carries for v, read back as the passes read them.
float through_text(double v)
{
    char field[8];
    format_record_coordinate(v, field);
    return read_coordinate_field(field, 8);
}

// The columns are printf's %8.3f where it fits, and the number without text
// is the number of the text, bit for bit: on ties
// of the decimal rounding (multiples of 1/16 that end in 5 in the fourth
// decimal), next to them, at the ends of the eight columns, signed zeros,
// values past the columns and values that are not finite, and on random
// coordinates.
TEST(PlacedCoordinates, EqualTheirRecordsReadBack)
{
    std::vector<double> values = {0.0,
                                  -0.0,
                                  -0.0004,
                                  0.0005,
                                  -0.0005,
                                  0.0625,
                                  -0.0625,
                                  1.0625,
                                  2.5625,
                                  -999.999,
                                  -999.9995,
                                  -999.9996,
                                  -1000.0,
                                  9999.999,
                                  9999.9995,
                                  9999.9996,
                                  10000.0,
                                  -1234.5,
                                  123456.7,
                                  1e9,
                                  -1e9,
                                  1e300,
                                  -1e300,
                                  5e-324,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN()};
    for (int m = -20000; m <= 20000; ++m) {
        const double tie = m / 16.0;
        values.insert(values.end(), {tie, std::nextafter(tie, 1e9), std::nextafter(tie, -1e9)});
        const double half = (2.0 * m + 1.0) / 2000.0;  // the nearest doubles to the decimal halves
        values.insert(values.end(), {half, std::nextafter(half, 1e9), std::nextafter(half, -1e9)});
    }
    std::mt19937_64 random(14);
    std::uniform_real_distribution<double> coordinate(-1100.0, 10100.0), small(-2.0, 2.0);
    for (int i = 0; i < 200000; ++i) values.insert(values.end(), {coordinate(random), small(random)});

    for (const double v : values) {
        char columns[8], printed[16];
        format_record_coordinate(v, columns);
        if (std::snprintf(printed, sizeof printed, "%8.3f", v) == 8)
            ASSERT_EQ(std::string(columns, 8), std::string(printed, 8)) << v;
        const float expected = through_text(v), got = record_coordinate(v);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(got)) << v;
            continue;
        }
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << v << ": " << got << " against " << expected;
    }
}

TEST(PlacedCoordinates, FillEightColumns)
{
    const struct {
        double value;
        const char* columns;
    } cases[] = {{1.2345, "   1.234"},    {1.2355, "   1.236"},  {-999.9994, "-999.999"}, {-999.9996, "-1000.00"},
                 {12345.678, "12345.68"}, {-0.0001, "  -0.000"}, {123456789.0, "1.2e+08"}};
    for (const auto& c : cases) {
        char field[9] = {};
        format_record_coordinate(c.value, field);
        EXPECT_EQ(std::string(field, 8), std::string(8 - std::strlen(c.columns), ' ') + c.columns) << c.value;
    }
}

// An alanine-like backbone: C of the residue before, N, CA, C and CB.
const Point kPreviousC = {-1.204, 1.020, 0.000};
const Point kN = {0.000, 0.000, 0.000};
const Point kCa = {1.458, 0.000, 0.000};
const Point kC = {2.009, 1.420, 0.000};
const Point kCb = {1.986, -0.787, -1.192};  // where (N - CA) x (C - CA) points: -z

// The amide hydrogen lies 1.01 A from N, in the plane of C(i-1), N and CA,
// at equal angles to both bonds: in a trans and in a cis peptide alike.
TEST(PlacedHydrogens, AmideOnTheBisectorOfTheTwoBonds)
{
    const Point cisC = {-0.518, -1.450, 0.100};
    for (const Point& previousC : {kPreviousC, cisC}) {
        const Point from[3] = {previousC, kN, kCa};
        const Point h = place_hydrogen(HydrogenKind::Amide, from);
        EXPECT_NEAR(length(minus(h, kN)), 1.01, 1e-12);
        EXPECT_NEAR(angle(previousC, kN, h), angle(kCa, kN, h), 1e-9);
        EXPECT_NEAR(angle(previousC, kN, h) + angle(kCa, kN, h) + angle(previousC, kN, kCa), 360.0, 1e-9);
        EXPECT_NEAR(dot(cross(minus(previousC, kN), minus(kCa, kN)), minus(h, kN)), 0.0, 1e-12);
    }
}

TEST(PlacedHydrogens, PeptideBondUpToTwoAngstrom)
{
    EXPECT_TRUE(peptide_bonded({0, 0, 0}, {2.0, 0, 0}));
    EXPECT_FALSE(peptide_bonded({0, 0, 0}, {2.0001, 0, 0}));
    EXPECT_FALSE(peptide_bonded({NAN, 0, 0}, {1.3, 0, 0}));
}

// The alpha hydrogen stands 1.09 A from CA where a fourth bond of the
// tetrahedron of N, C and CB points: on the side opposite CB's, at equal
// angles to the three bonds when they are alike. Without CB it stands where
// two tetrahedral positions from N and C alone put it on that side.
TEST(PlacedHydrogens, AlphaHydrogenOppositeTheThreeBonds)
{
    const Point withCb[4] = {kN, kCa, kC, kCb};
    const Point ha = place_hydrogen(HydrogenKind::Alpha, withCb);
    EXPECT_NEAR(length(minus(ha, kCa)), 1.09, 1e-12);
    EXPECT_LT(cb_side(kN, kCa, kC, ha), 0.0);
    EXPECT_GT(cb_side(kN, kCa, kC, kCb), 0.0);
    for (const Point& partner : {kN, kC, kCb}) EXPECT_NEAR(angle(partner, kCa, ha), 108.5, 2.5);

    const Point backbone[3] = {kN, kCa, kC};
    const Point without = place_hydrogen(HydrogenKind::AlphaWithoutCb, backbone);
    EXPECT_NEAR(length(minus(without, kCa)), 1.09, 1e-12);
    EXPECT_LT(angle(ha, kCa, without), 5.0);
}

// Glycine's two alpha hydrogens: " HA1" on the side where L-amino acids
// carry CB, " HA2" on the other, 109.47 degrees apart, mirror images of
// each other in the N-CA-C plane; the " HA " of a residue without CB
// stands where " HA2" does.
TEST(PlacedHydrogens, GlycineAlphaHydrogensByTheirSides)
{
    const Point backbone[3] = {kN, kCa, kC};
    const Point ha1 = place_hydrogen(HydrogenKind::GlycineCbSide, backbone);
    const Point ha2 = place_hydrogen(HydrogenKind::GlycineOtherSide, backbone);
    EXPECT_EQ(cb_side_hydrogen(kN, kCa, kC, ha1, ha2), 0);
    EXPECT_NEAR(length(minus(ha1, kCa)), 1.09, 1e-12);
    EXPECT_NEAR(length(minus(ha2, kCa)), 1.09, 1e-12);
    EXPECT_NEAR(angle(ha1, kCa, ha2), std::acos(-1.0 / 3.0) * 180.0 / M_PI, 1e-9);
    EXPECT_NEAR(angle(kN, kCa, ha1), angle(kN, kCa, ha2), 1e-9);
    EXPECT_NEAR(angle(kC, kCa, ha1), angle(kC, kCa, ha2), 1e-9);
    const Point other = place_hydrogen(HydrogenKind::AlphaWithoutCb, backbone);
    EXPECT_EQ(std::memcmp(&other, &ha2, sizeof other), 0);
    EXPECT_NEAR(backbone_angle(kN, kCa, kC), angle(kN, kCa, kC), 1e-9);
}

}  // namespace
}  // namespace quelvar::input
