#pragma once

namespace quelvar {

// Fills Phi, Psi, Ome and Theta (rows 1..residueCount) from the backbone
// coordinate tables; a torsion lacking one of its four atoms keeps
// DEFAULTVALUE. Ome[i] is the peptide bond from residue i to i + 1.
void calcPhiPsiOmega(float* phi, float* psi, int residueCount);

}  // namespace quelvar
