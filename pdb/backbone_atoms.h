#pragma once

#include "store/structure_store.h"

namespace quelvar {

// Copies the amide H, N, CA, HA and carbonyl C of every residue number into
// Hn_Coord, N_Coord, Ca_Coord, Ha_Coord and Co_Coord; rows without such an
// atom hold DEFAULTVALUE in x, y and z. Later serial numbers win.
void readCoord(const PdbAtom* table, int residueCount, int atomCount);

}  // namespace quelvar
