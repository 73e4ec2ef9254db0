// Backbone atom extraction and backbone torsions over the structure store.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "geometry/geometry_primitives.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "store/structure_store.h"

namespace quelvar {
namespace {

void put(StoreTables& store, int serial, const char* name, int resNum, Coord coord)
{
    std::strcpy(store.pdb[serial].atomName, name);
    std::strcpy(store.pdb[serial].resName, "ALA");
    store.pdb[serial].resNum = resNum;
    store.pdb[serial].coord = coord;
}

bool missing(const Coord& c) { return c.x == DEFAULTVALUE && c.y == DEFAULTVALUE && c.z == DEFAULTVALUE; }

TEST(ReadCoord, NamesSelectTablesAndLaterSerialsWin)
{
    StoreTables store(12, 4);
    put(store, 1, " HN ", 1, {1, 0, 0});
    put(store, 2, " N  ", 1, {2, 0, 0});
    put(store, 3, " CA ", 1, {3, 0, 0});
    put(store, 4, " HA ", 1, {4, 0, 0});
    put(store, 5, "1HA ", 1, {5, 0, 0});  // later alpha hydrogen wins
    put(store, 6, " C  ", 1, {6, 0, 0});
    put(store, 7, " H  ", 2, {7, 0, 0});  // PDB-style amide H: not recognised
    put(store, 8, "CA  ", 2, {8, 0, 0});  // left-justified: not " CA "
    put(store, 9, " HA3", 2, {9, 0, 0});
    put(store, 10, " HA1", 3, {10, 0, 0});
    put(store, 11, " CA ", -5, {11, 0, 0});  // no residue row below 1
    put(store, 12, " O  ", 4, {12, 0, 0});
    readCoord(store.pdb, store.maxResNum, store.maxSerialNum, store.backbone());

    EXPECT_EQ(store.Hn_Coord[1].x, 1.0f);
    EXPECT_EQ(store.N_Coord[1].x, 2.0f);
    EXPECT_EQ(store.Ca_Coord[1].x, 3.0f);
    EXPECT_EQ(store.Ha_Coord[1].x, 5.0f);
    EXPECT_EQ(store.Co_Coord[1].x, 6.0f);
    EXPECT_TRUE(missing(store.Hn_Coord[2]));
    EXPECT_TRUE(missing(store.Ca_Coord[2]));
    EXPECT_TRUE(missing(store.Ha_Coord[2]));
    EXPECT_EQ(store.Ha_Coord[3].x, 10.0f);
    for (const Coord* table : {store.Hn_Coord, store.N_Coord, store.Ca_Coord, store.Ha_Coord, store.Co_Coord})
        EXPECT_TRUE(missing(table[4]));
}

TEST(ReadCoord, HaThenLaterHa1DecidesEitherWay)
{
    StoreTables store(2, 1);
    put(store, 1, "1HA ", 1, {1, 0, 0});
    put(store, 2, " HA ", 1, {2, 0, 0});
    readCoord(store.pdb, store.maxResNum, store.maxSerialNum, store.backbone());
    EXPECT_EQ(store.Ha_Coord[1].x, 2.0f);
}

// Ideal backbone of n residues along x, every atom present.
void ideal_backbone(StoreTables& store, int n)
{
    for (int i = 1; i <= n; ++i) {
        const float x = 3.8f * static_cast<float>(i);
        store.Hn_Coord[i] = {x - 0.5f, 1.0f, 0.3f};
        store.N_Coord[i] = {x, 0.0f, 0.0f};
        store.Ca_Coord[i] = {x + 1.2f, 0.8f, 0.1f};
        store.Ha_Coord[i] = {x + 1.3f, 1.1f, 1.1f};
        store.Co_Coord[i] = {x + 2.5f, 0.2f, -0.2f};
    }
}

TEST(CalcPhiPsiOmega, EndsKeepMarkerAndInteriorGetsTorsions)
{
    const int n = 4;
    StoreTables store(1, n);
    ideal_backbone(store, n);
    calcPhiPsiOmega(store.backbone(), store.torsions(), n);
    EXPECT_EQ(store.Phi[1], DEFAULTVALUE);
    EXPECT_EQ(store.Theta[1], DEFAULTVALUE);
    EXPECT_EQ(store.Psi[n], DEFAULTVALUE);
    EXPECT_EQ(store.Ome[n], DEFAULTVALUE);
    EXPECT_EQ(store.Phi[2], calcDihead(store.Co_Coord[1], store.N_Coord[2], store.Ca_Coord[2], store.Co_Coord[2]));
    EXPECT_EQ(store.Psi[1], calcDihead(store.N_Coord[1], store.Ca_Coord[1], store.Co_Coord[1], store.N_Coord[2]));
    EXPECT_EQ(store.Ome[1], calcDihead(store.Ca_Coord[1], store.Co_Coord[1], store.N_Coord[2], store.Ca_Coord[2]));
    EXPECT_EQ(store.Theta[3], calcDihead(store.Hn_Coord[3], store.N_Coord[3], store.Ca_Coord[3], store.Ha_Coord[3]));
}

TEST(CalcPhiPsiOmega, GapLeavesMarkersAroundIt)
{
    const int n = 5;
    StoreTables store(1, n);
    ideal_backbone(store, n);
    const int k = 3;
    for (Coord* table : {store.Hn_Coord, store.N_Coord, store.Ca_Coord, store.Ha_Coord, store.Co_Coord})
        table[k] = {DEFAULTVALUE, 0, 0};
    calcPhiPsiOmega(store.backbone(), store.torsions(), n);
    for (const float* angle : {store.Phi, store.Psi, store.Ome, store.Theta}) EXPECT_EQ(angle[k], DEFAULTVALUE);
    EXPECT_EQ(store.Phi[k + 1], DEFAULTVALUE);
    EXPECT_EQ(store.Psi[k - 1], DEFAULTVALUE);
    EXPECT_EQ(store.Ome[k - 1], DEFAULTVALUE);
    EXPECT_NE(store.Phi[k - 1], DEFAULTVALUE);
    EXPECT_NE(store.Psi[k + 1], DEFAULTVALUE);
}

TEST(CalcPhiPsiOmega, PresenceLooksAtXOnly)
{
    const int n = 2;
    StoreTables store(1, n);
    ideal_backbone(store, n);
    store.Ha_Coord[2].y = DEFAULTVALUE;  // x still differs from the marker: present
    store.Hn_Coord[1] = {DEFAULTVALUE, 1, 1};
    calcPhiPsiOmega(store.backbone(), store.torsions(), n);
    EXPECT_NE(store.Theta[2], DEFAULTVALUE);
}

TEST(CalcPhiPsiOmega, SingleResidueOnlyResets)
{
    StoreTables store(1, 1);
    ideal_backbone(store, 1);
    calcPhiPsiOmega(store.backbone(), store.torsions(), 1);
    for (const float* angle : {store.Phi, store.Psi, store.Ome, store.Theta}) EXPECT_EQ(angle[1], DEFAULTVALUE);
}

}  // namespace
}  // namespace quelvar
