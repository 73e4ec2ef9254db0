#pragma once

#include "store/structure_store.h"

namespace quelvar {

// Fills the torsion tables Phi, Psi, Ome and Theta (rows 1..residueCount)
// from the backbone coordinate tables; a torsion lacking one of its four
// atoms keeps DEFAULTVALUE. Ome[i] is the peptide bond from residue i to
// i + 1.
void calcPhiPsiOmega(const BackboneCoords& backbone, const Torsions& torsions, int residueCount);

}  // namespace quelvar
