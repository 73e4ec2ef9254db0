#pragma once
// The five scalar couplings of a residue, predicted from its backbone
// torsions by fixed trigonometric relations, and the table "Jc_pred.tab".

#include <cstdio>

#include "store/structure_store.h"
#include "support/output_files.h"

namespace quelvar {

struct KarplusRelation;  // prediction/karplus.h

// The torsions a coupling relation reads. Every relation is evaluated for
// every row, marker angles included: a coupling whose angle is missing is
// computed from -9999 and carries no meaning (the table readers know this
// from the table below).
enum class CouplingAngle { phi, psi, theta };

struct CouplingDefinition {
    const char* column;  // its column title in "Jc_pred.tab"
    CouplingAngle angles[2];
    int angleCount;
};

// Columns 1..5 of JCcalcMatrix and of the table, with the angles each
// relation reads. 1J-CaCb also needs the residue type's base value.
inline constexpr CouplingDefinition kCouplings[5] = {
    {"3J-HnHa", {CouplingAngle::theta}, 1},
    {"1J-CaHa", {CouplingAngle::phi, CouplingAngle::psi}, 2},
    {"2J-CoCb", {CouplingAngle::phi}, 1},
    {"1J-CaCb", {CouplingAngle::phi, CouplingAngle::psi}, 2},
    {"1J-NCa", {CouplingAngle::phi, CouplingAngle::psi}, 2},
};

// One value of each relation (exposed for the tests of the table above).
double coupling_value(int column, float phi, float psi, float theta, float base);

// Predicts the five couplings of residues 1..n from the torsions Theta, Phi
// and Psi and the base values JcCaCbFree into JCcalcMatrix (rows 1..n,
// columns 1..5); a residue without a base value keeps the marker in
// column 4.
void predict_couplings(const Torsions& angles, const float* JcCaCbFree, float** JCcalcMatrix, int n);

// The rows of a coupling table: offset arrays with rows 1..residueCount.
struct CouplingRows {
    int residueCount;
    char* const* residueName;
    float* const* couplings;  // columns 1..5
    const float* phi;
    const float* psi;
    const float* ome;
    const float* theta;
};
// Rows 1..n of a store.
CouplingRows store_coupling_rows(const StoreTables& store, int n);

// The header and one row per residue, in the table's fixed format.
void write_coupling_table(std::FILE* out, const CouplingRows& rows);

// predict_couplings over rows 1..n of the store, then "Jc_pred.tab" in
// folder (the working directory when folder is null), written into files:
// it replaces an older table when files is committed. A relation other than
// the program's own replaces column 1 (3J-HnHa) before the table is written.
void calcCouplings(StoreTables& store, int n, OutputFiles& files, const char* folder = nullptr,
                   const KarplusRelation* relation = nullptr);

}  // namespace quelvar
