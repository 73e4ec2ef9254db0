#pragma once
// Backbone hydrogens placed in every frame (--add-hydrogens for a
// trajectory): each frame places them anew from its own heavy atoms, with
// the arithmetic of the input layer (input/hydrogen_placement.h), so that a
// frame gives the points the program places in that frame saved as a PDB
// file, bit for bit.

#include <vector>

#include "input/hydrogen_placement.h"
#include "store/records.h"

namespace quelvar::frames {

// One hydrogen: its entry in the atom table and the entries of the heavy
// atoms it is placed from (input::heavy_atom_count(kind) of them).
struct FrameHydrogen {
    input::HydrogenKind kind;
    int serial;
    int from[4];
};

// Places every hydrogen of hydrogens in table (entries by serial number)
// from the coordinates now in the table. An amide hydrogen whose C(i-1)
// lies further than 2.0 A from N in this frame has no peptide bond to
// stand on: the program would not place it, and its serial goes to absent
// (cleared first).
void place_frame_hydrogens(const std::vector<FrameHydrogen>& hydrogens, PdbAtom* table, std::vector<int>& absent);

}  // namespace quelvar::frames
