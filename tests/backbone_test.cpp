// Backbone atom extraction and backbone torsions over the structure store.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/geometry_primitives.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "tests/store_fixture.h"

namespace quelvar {
namespace {

using testing::ScopedStore;

void put(int serial, const char* name, int resNum, Coord coord)
{
    std::strcpy(pdb[serial].atomName, name);
    std::strcpy(pdb[serial].resName, "ALA");
    pdb[serial].resNum = resNum;
    pdb[serial].coord = coord;
}

bool missing(const Coord& c) { return c.x == DEFAULTVALUE && c.y == DEFAULTVALUE && c.z == DEFAULTVALUE; }

TEST(ReadCoord, NamesSelectTablesAndLaterSerialsWin)
{
    ScopedStore store(12, 4);
    put(1, " HN ", 1, {1, 0, 0});
    put(2, " N  ", 1, {2, 0, 0});
    put(3, " CA ", 1, {3, 0, 0});
    put(4, " HA ", 1, {4, 0, 0});
    put(5, "1HA ", 1, {5, 0, 0});  // later alpha hydrogen wins
    put(6, " C  ", 1, {6, 0, 0});
    put(7, " H  ", 2, {7, 0, 0});  // PDB-style amide H: not recognised
    put(8, "CA  ", 2, {8, 0, 0});  // left-justified: not " CA "
    put(9, " HA3", 2, {9, 0, 0});
    put(10, " HA1", 3, {10, 0, 0});
    put(11, " CA ", -5, {11, 0, 0});  // no residue row below 1
    put(12, " O  ", 4, {12, 0, 0});
    readCoord(pdb, maxResNum, maxSerialNum);

    EXPECT_EQ(Hn_Coord[1].x, 1.0f);
    EXPECT_EQ(N_Coord[1].x, 2.0f);
    EXPECT_EQ(Ca_Coord[1].x, 3.0f);
    EXPECT_EQ(Ha_Coord[1].x, 5.0f);
    EXPECT_EQ(Co_Coord[1].x, 6.0f);
    EXPECT_TRUE(missing(Hn_Coord[2]));
    EXPECT_TRUE(missing(Ca_Coord[2]));
    EXPECT_TRUE(missing(Ha_Coord[2]));
    EXPECT_EQ(Ha_Coord[3].x, 10.0f);
    for (const Coord* table : {Hn_Coord, N_Coord, Ca_Coord, Ha_Coord, Co_Coord}) EXPECT_TRUE(missing(table[4]));
}

TEST(ReadCoord, HaThenLaterHa1DecidesEitherWay)
{
    ScopedStore store(2, 1);
    put(1, "1HA ", 1, {1, 0, 0});
    put(2, " HA ", 1, {2, 0, 0});
    readCoord(pdb, maxResNum, maxSerialNum);
    EXPECT_EQ(Ha_Coord[1].x, 2.0f);
}

// Ideal backbone of n residues along x, every atom present.
void ideal_backbone(int n)
{
    for (int i = 1; i <= n; ++i) {
        const float x = 3.8f * static_cast<float>(i);
        Hn_Coord[i] = {x - 0.5f, 1.0f, 0.3f};
        N_Coord[i] = {x, 0.0f, 0.0f};
        Ca_Coord[i] = {x + 1.2f, 0.8f, 0.1f};
        Ha_Coord[i] = {x + 1.3f, 1.1f, 1.1f};
        Co_Coord[i] = {x + 2.5f, 0.2f, -0.2f};
    }
}

TEST(CalcPhiPsiOmega, EndsKeepMarkerAndInteriorGetsTorsions)
{
    const int n = 4;
    ScopedStore store(1, n);
    ideal_backbone(n);
    calcPhiPsiOmega(Phi, Psi, n);
    EXPECT_EQ(Phi[1], DEFAULTVALUE);
    EXPECT_EQ(Theta[1], DEFAULTVALUE);
    EXPECT_EQ(Psi[n], DEFAULTVALUE);
    EXPECT_EQ(Ome[n], DEFAULTVALUE);
    EXPECT_EQ(Phi[2], calcDihead(Co_Coord[1], N_Coord[2], Ca_Coord[2], Co_Coord[2]));
    EXPECT_EQ(Psi[1], calcDihead(N_Coord[1], Ca_Coord[1], Co_Coord[1], N_Coord[2]));
    EXPECT_EQ(Ome[1], calcDihead(Ca_Coord[1], Co_Coord[1], N_Coord[2], Ca_Coord[2]));
    EXPECT_EQ(Theta[3], calcDihead(Hn_Coord[3], N_Coord[3], Ca_Coord[3], Ha_Coord[3]));
}

TEST(CalcPhiPsiOmega, GapLeavesMarkersAroundIt)
{
    const int n = 5;
    ScopedStore store(1, n);
    ideal_backbone(n);
    const int k = 3;
    for (Coord* table : {Hn_Coord, N_Coord, Ca_Coord, Ha_Coord, Co_Coord}) table[k] = {DEFAULTVALUE, 0, 0};
    calcPhiPsiOmega(Phi, Psi, n);
    for (const float* angle : {Phi, Psi, Ome, Theta}) EXPECT_EQ(angle[k], DEFAULTVALUE);
    EXPECT_EQ(Phi[k + 1], DEFAULTVALUE);
    EXPECT_EQ(Psi[k - 1], DEFAULTVALUE);
    EXPECT_EQ(Ome[k - 1], DEFAULTVALUE);
    EXPECT_NE(Phi[k - 1], DEFAULTVALUE);
    EXPECT_NE(Psi[k + 1], DEFAULTVALUE);
}

TEST(CalcPhiPsiOmega, PresenceLooksAtXOnly)
{
    const int n = 2;
    ScopedStore store(1, n);
    ideal_backbone(n);
    Ha_Coord[2].y = DEFAULTVALUE;  // x still differs from the marker: present
    Hn_Coord[1] = {DEFAULTVALUE, 1, 1};
    calcPhiPsiOmega(Phi, Psi, n);
    EXPECT_NE(Theta[2], DEFAULTVALUE);
}

TEST(CalcPhiPsiOmega, SingleResidueOnlyResets)
{
    ScopedStore store(1, 1);
    ideal_backbone(1);
    calcPhiPsiOmega(Phi, Psi, 1);
    for (const float* angle : {Phi, Psi, Ome, Theta}) EXPECT_EQ(angle[1], DEFAULTVALUE);
}

}  // namespace
}  // namespace quelvar
