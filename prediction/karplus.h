#pragma once
// The relations of 3J(HN,HA) that a run can put into column 1 of
// "Jc_pred.tab": the program's own relation of theta (the default), and
// published relations of phi that users compare with.
//
// Each is J = A cos^2(x) + B cos(x) + C, x the angle it reads plus a phase.
// The published sets are parameterised on phi, with x = phi - 60 degrees
// (for ideal geometry the HN-N-CA-HA torsion theta is phi - 60), and they
// read phi itself: a structure without amide hydrogens still has phi.

#include <string_view>

#include "prediction/couplings.h"

namespace quelvar {

struct KarplusRelation {
    const char* name;     // as --karplus names it (matched without regard to case)
    CouplingAngle angle;  // theta for the program's own relation, phi for the published ones
    double a;             // coefficient of cos^2(x)
    double b;             // coefficient of cos(x)
    double c;             // constant term
    double phase;         // x = angle + phase, degrees
    const char* source;   // where the coefficients are published; empty where not recorded
};

// The program's own relation first. The published sets are those MDTraj's
// compute_J3_HN_HA offers, under its names.
inline constexpr KarplusRelation kKarplusRelations[] = {
    {"Quelvar", CouplingAngle::theta, 8.33, -1.69, 0.44, 0.0, ""},
    {"Bax2007", CouplingAngle::phi, 8.4, -1.36, 0.33, -60.0,
     "B. Voegeli, J. Ying, A. Grishaev and A. Bax, J. Am. Chem. Soc. 129, 9377-9385 (2007), table 1"},
    {"Bax1997", CouplingAngle::phi, 7.09, -1.42, 1.55, -60.0,
     "J.-S. Hu and A. Bax, J. Am. Chem. Soc. 119, 6360-6368 (1997), table 2"},
    {"Ruterjans1999", CouplingAngle::phi, 7.90, -1.05, 0.65, -60.0,
     "J. M. Schmidt, M. Bluemel, F. Loehr and H. Rueterjans, J. Biomol. NMR 14, 1-12 (1999), table 1"},
};

// The relation of a name, compared without regard to case; null for none.
const KarplusRelation* find_karplus_relation(std::string_view name);

// Whether relation is the program's own, which predict_couplings computes.
bool is_own_relation(const KarplusRelation& relation);

// Column 1 of one residue by relation. The program's own relation gives
// exactly what predict_couplings stores (from theta, the marker included).
// A relation of phi is evaluated in double precision, the angle and phase
// added and converted with the exact pi, the grouping ((cos x * A) * cos x
// + cos x * B) + C, rounded to single precision once; it gives the marker
// where phi is the marker, and for a proline, which has no amide proton.
float karplus_coupling(const KarplusRelation& relation, float phi, float theta, const char* residueName);

// Column 1 of rows 1..n of couplings (offset arrays) by relation; the
// program's own relation leaves the column as predict_couplings left it.
void apply_karplus_relation(const KarplusRelation& relation, int n, const float* phi, const float* theta,
                            char* const* residueName, float* const* couplings);

}  // namespace quelvar
