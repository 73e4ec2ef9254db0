#pragma once

#include "store/structure_store.h"

namespace quelvar {

// Copies the amide H, N, CA, HA and carbonyl C of every residue number of
// table (entries 1..atomCount) into the rows 1..residueCount of the
// backbone tables Hn_Coord, N_Coord, Ca_Coord, Ha_Coord and Co_Coord; rows
// without such an atom hold DEFAULTVALUE in x, y and z. Later serial
// numbers win.
void readCoord(const PdbAtom* table, int residueCount, int atomCount, const BackboneCoords& backbone);

}  // namespace quelvar
