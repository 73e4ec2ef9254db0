#pragma once

namespace quelvar {

// Predicts the five couplings of residues 1..n from Theta, Phi, Psi and
// JcCaCbFree into JCcalcMatrix and writes "Jc_pred.tab" in the working
// directory.
void calcCouplings(int n);

}  // namespace quelvar
