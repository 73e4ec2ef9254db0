#pragma once
// Contact sums of the order-parameter model.

#include <cstring>

#include "driver/structure_store.h"

namespace quelvar {

inline bool is_amide_hydrogen(const PdbAtom& atom) { return std::strcmp(atom.atomName, " HN ") == 0; }
inline bool is_carbonyl_oxygen(const PdbAtom& atom) { return std::strcmp(atom.atomName, " O  ") == 0; }
inline bool is_proline(const PdbAtom& atom) { return std::strcmp(atom.resName, "PRO") == 0; }

// A heavy partner: for one of C, N, O, S, the first occurrence of that letter
// in the atom name is its second character (" CA ", " OG1"; not " HN ",
// "1HB " or "CA  ", whose element letter stands first).
inline bool is_heavy_atom(const PdbAtom& atom)
{
    const char first = atom.atomName[0];
    const char second = atom.atomName[1];
    return first != '\0' && first != second && (second == 'C' || second == 'N' || second == 'O' || second == 'S');
}

// The literal all-pairs contact sums: for every " HN " atom (not of a
// proline) and every " O  " atom a, in ascending atom order, and every heavy
// partner b of another residue number, in ascending atom order,
// sum[resNum(a)] = float(double(sum) + exp(-double(dist(a, b)))).
// Hn_Sum and O_Sum (rows 1..residueCount) must be zero on entry. Atoms with a
// residue number below 1 are partners but have no sum of their own.
void contact_sums_reference(const PdbAtom* table, int atomCount, int residueCount, float* Hn_Sum, float* O_Sum);

}  // namespace quelvar
