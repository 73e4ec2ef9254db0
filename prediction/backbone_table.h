#pragma once
// The backbone the tables rest on, one line per row (Quelvar
// --write-backbone): whether the row holds atoms, its amide hydrogen, and
// the peptide bond to the row before (peptide_links.h). Tab-separated, with
// a header line:
//   residue  name  atoms  amide_hydrogen  C-N  bonded
// atoms "yes" or "no"; amide_hydrogen "HN" (the amide hydrogen the program
// reads), "H" (named " H  ", the current PDB name, which only
// --hydrogen-names pdb reads) or "none"; C-N the distance in Angstrom from
// the C of the row before to the row's N ("%.3f"), NA where either is
// missing; bonded "yes" (within 2.0 A), "no" (farther, or a row without
// atoms on either side, always so for row 1) or NA (C or N missing).

#include <cstdio>

#include "store/structure_store.h"

namespace quelvar {

// Rows 1..maxResNum of a store whose backbone tables readCoord has filled.
void write_backbone_table(std::FILE* out, const StoreTables& store);

}  // namespace quelvar
