#pragma once

namespace quelvar {

// Residue-type base value of the one-bond CA-CB coupling for rows 1..n from
// the residue names (an offset array, rows 1..n); 0 for a residue type
// without one (GLY, CYS, MET, TRP, any other or empty name), which tells
// the couplings to predict no CA-CB value.
void calcJcCaCbFree(int n, char* const* residueName, float* table);

}  // namespace quelvar
