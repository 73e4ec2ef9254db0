#pragma once
// What the numbers of the tables mean, for a reader who wants values, not
// text: the S2 that order_parameters.out publishes, and which values of a
// residue are missing. The writers, the frames and the Python module take
// these rules from here.
//
// Values that reach from one row to the next are values only where the two
// residues are bonded (peptide_links.h): an angle formed across a gap is
// missing (phi of row r reads the link of row r, psi and omega the link of
// row r + 1), with the couplings computed from it, and so is the S2 of a
// row that is not bonded to the row before (its carbonyl term is missing, or
// that of a residue it is not bonded to; a row without atoms has no S2).

#include "prediction/couplings.h"
#include "prediction/peptide_links.h"

namespace quelvar {

// Whether order_parameters.out has a line for an order parameter: every
// residue whose S2 is not exactly 0 (residue 1, prolines and residues
// without contacts have none).
bool has_order_parameter(float s2);

// The value order_parameters.out prints for S2: the model's S2 widened to
// double less its constant 0.1 (part of the model, not an offset to undo).
double published_S2(float s2);

// Whether an angle is missing: a torsion without its four atoms holds the
// marker DEFAULTVALUE.
bool angle_missing(float angle);

// Whether coupling column (1..5, in the table's order) of a residue is
// missing although the table prints a number: its value is the marker (no
// random-coil base value), or a torsion its relation reads is missing (the
// relations are evaluated on the marker like on any angle; kCouplings says
// which torsions each reads). Column 1 reads theta by the program's own
// relation and phi by a published one (karplus.h): column1Angle.
bool coupling_missing(int column, float value, float phi, float psi, float theta,
                      CouplingAngle column1Angle = CouplingAngle::theta);

// The angles of a row as they are read: phi missing where the link of the
// row (to the row before) is a gap, psi and omega where the link of the next
// row is; theta, within the residue, as it stands.
struct RowAngles {
    float phi, psi, omega, theta;
};
RowAngles angles_over_links(RowAngles angles, PeptideLink link, PeptideLink nextLink);

// Whether S2 of a row is a value: the file has a line for it, and the row is
// bonded to the row before.
bool order_parameter_value(float s2, PeptideLink link);

}  // namespace quelvar
