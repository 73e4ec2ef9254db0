#pragma once

namespace quelvar {

// Residue-type base value of the one-bond CA-CB coupling for rows 1..n from
// ResidueName; 0 for a residue type without one (GLY, CYS, MET, TRP, any
// other or empty name), which tells calcCouplings to predict no CA-CB value.
void calcJcCaCbFree(int n, float* table);

}  // namespace quelvar
