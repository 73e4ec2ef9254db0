#include "pdb/backbone_atoms.h"

#include <cstring>

namespace quelvar {

namespace {

bool named(const PdbAtom& atom, const char* name) { return std::strcmp(atom.atomName, name) == 0; }

// Glycine's first alpha hydrogen is also written " HA1" or "1HA ".
bool is_alpha_hydrogen(const PdbAtom& atom)
{
    return named(atom, " HA ") || named(atom, " HA1") || named(atom, "1HA ");
}

}  // namespace

void readCoord(const PdbAtom* table, int residueCount, int atomCount)
{
    const Coord missing{DEFAULTVALUE, DEFAULTVALUE, DEFAULTVALUE};
    for (int i = 1; i <= residueCount; ++i) {
        Hn_Coord[i] = missing;
        N_Coord[i] = missing;
        Ca_Coord[i] = missing;
        Ha_Coord[i] = missing;
        Co_Coord[i] = missing;
    }

    for (int k = 1; k <= atomCount; ++k) {
        const PdbAtom& atom = table[k];
        // Atoms numbered below 1 (or never written) have no residue row.
        if (atom.resNum < 1 || atom.resNum > residueCount) continue;
        Coord* row = nullptr;
        if (named(atom, " HN "))
            row = Hn_Coord;
        else if (named(atom, " N  "))
            row = N_Coord;
        else if (named(atom, " CA "))
            row = Ca_Coord;
        else if (is_alpha_hydrogen(atom))
            row = Ha_Coord;
        else if (named(atom, " C  "))
            row = Co_Coord;
        if (row != nullptr) row[atom.resNum] = atom.coord;
    }
}

}  // namespace quelvar
