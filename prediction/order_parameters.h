#pragma once

#include "driver/structure_store.h"

namespace quelvar {

// Contact-model order parameters: S2[r] = tanh(0.8 Hn_Sum[r] + 0.8 O_Sum[r-1])
// for r = 2..residueCount (S2[1] = 0; the carbonyl before a proline does not
// count), written shifted by -0.1 to "order_parameters.out" for every r with
// S2[r] != 0.
void calc_S2(const PdbAtom* table, float* s2, int atomCount, int residueCount);

}  // namespace quelvar
