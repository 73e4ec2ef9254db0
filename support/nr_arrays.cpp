#include "support/nr_arrays.h"

#include "support/messages.h"
#include "support/nrerror.h"
#include "support/offset_array.h"

namespace quelvar {

float* vector(int lo, int hi)
{
    float* v = allocate_offset_array<float>(lo, hi);
    if (v == nullptr) nrerror(messages::kVectorFailed);
    return v;
}

float** matrix(int rowLo, int rowHi, int colLo, int colHi)
{
    return allocate_offset_matrix<float>(rowLo, rowHi, colLo, colHi, messages::kMatrixRowsFailed,
                                         messages::kMatrixElementsFailed);
}

void free_vector(float* v, int lo, int /*hi*/) { release_offset_array(v, lo); }

void free_matrix(float** m, int rowLo, int /*rowHi*/, int colLo, int /*colHi*/)
{
    release_offset_matrix(m, rowLo, colLo);
}

void Matrix_Initialisierung(float** m, int rowLo, int rowHi, int colLo, int colHi, float value)
{
    for (int row = rowLo; row <= rowHi; ++row)
        for (int col = colLo; col <= colHi; ++col) m[row][col] = value;
}

}  // namespace quelvar
