#pragma once
// Single-precision vectors and matrices in the offset-indexed layout.

namespace quelvar {

float* vector(int lo, int hi);
float** matrix(int rowLo, int rowHi, int colLo, int colHi);
void free_vector(float* v, int lo, int hi);
void free_matrix(float** m, int rowLo, int rowHi, int colLo, int colHi);

// m[row][col] = value over the given ranges, rows outer, columns inner.
void Matrix_Initialisierung(float** m, int rowLo, int rowHi, int colLo, int colHi, float value);

}  // namespace quelvar
