#pragma once
// Fill routines for offset-indexed vectors and matrices. None allocates or
// checks anything: every index given must address an existing element. The
// float matrix fill Matrix_Initialisierung lives with the float matrix.

namespace quelvar {

// v[i] = value for i = lo..hi.
void Vector_Initialisierung(float* v, int lo, int hi, float value);
void iVector_Initialisierung(int* v, int lo, int hi, int value);

// m[row][col] = value over the given ranges, rows outer, columns inner.
void iMatrix_Initialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int value);

// Cross fill: column crossCol over rowLo..rowHi and row crossRow over
// colLo..colHi get value, then the crossing cell m[crossRow][crossCol] gets
// crossValue.
void Matrix_CorssInitialisierung(float** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow, int crossCol,
                                 float value, float crossValue);
void iMatrix_CorssInitialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow, int crossCol,
                                  int value, int crossValue);

// Cross clearing: notes the crossing cell's value, zeroes column crossCol over
// rowLo..rowHi, then in each column colLo..colHi zeroes the first element
// (from rowLo down) equal to the noted value, and finally puts the noted value
// back into the crossing cell.
void iMatrix_Corss_findingInitialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow,
                                          int crossCol);

}  // namespace quelvar
