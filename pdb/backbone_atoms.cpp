#include "pdb/backbone_atoms.h"

#include "pdb/atom_names.h"

namespace quelvar {

using namespace atom_names;

void readCoord(const PdbAtom* table, int residueCount, int atomCount, const BackboneCoords& backbone)
{
    Coord* const Hn_Coord = backbone.Hn_Coord;
    Coord* const N_Coord = backbone.N_Coord;
    Coord* const Ca_Coord = backbone.Ca_Coord;
    Coord* const Ha_Coord = backbone.Ha_Coord;
    Coord* const Co_Coord = backbone.Co_Coord;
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
        if (is_amide_hydrogen(atom))
            row = Hn_Coord;
        else if (is_named(atom, kNitrogen))
            row = N_Coord;
        else if (is_named(atom, kAlphaCarbon))
            row = Ca_Coord;
        else if (is_alpha_hydrogen(atom))
            row = Ha_Coord;
        else if (is_named(atom, kCarbonylCarbon))
            row = Co_Coord;
        if (row != nullptr) row[atom.resNum] = atom.coord;
    }
}

}  // namespace quelvar
