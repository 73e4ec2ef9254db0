#include "support/fill_routines.h"

namespace quelvar {
namespace {

template <typename T>
void fill_vector(T* v, int lo, int hi, T value)
{
    for (int i = lo; i <= hi; ++i) v[i] = value;
}

template <typename T>
void fill_matrix(T** m, int rowLo, int rowHi, int colLo, int colHi, T value)
{
    for (int row = rowLo; row <= rowHi; ++row)
        for (int col = colLo; col <= colHi; ++col) m[row][col] = value;
}

// The crossing cell is written by both lines first; the last step gives it
// its own value.
template <typename T>
void cross_fill(T** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow, int crossCol, T value, T crossValue)
{
    for (int row = rowLo; row <= rowHi; ++row) m[row][crossCol] = value;
    for (int col = colLo; col <= colHi; ++col) m[crossRow][col] = value;
    m[crossRow][crossCol] = crossValue;
}

}  // namespace

void Vector_Initialisierung(float* v, int lo, int hi, float value) { fill_vector(v, lo, hi, value); }

void iVector_Initialisierung(int* v, int lo, int hi, int value) { fill_vector(v, lo, hi, value); }

void iMatrix_Initialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int value)
{
    fill_matrix(m, rowLo, rowHi, colLo, colHi, value);
}

void Matrix_CorssInitialisierung(float** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow, int crossCol,
                                 float value, float crossValue)
{
    cross_fill(m, rowLo, rowHi, colLo, colHi, crossRow, crossCol, value, crossValue);
}

void iMatrix_CorssInitialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow, int crossCol,
                                  int value, int crossValue)
{
    cross_fill(m, rowLo, rowHi, colLo, colHi, crossRow, crossCol, value, crossValue);
}

void iMatrix_Corss_findingInitialisierung(int** m, int rowLo, int rowHi, int colLo, int colHi, int crossRow,
                                          int crossCol)
{
    const int noted = m[crossRow][crossCol];
    for (int row = rowLo; row <= rowHi; ++row) m[row][crossCol] = 0;
    // Column crossCol holds only zeros now, so a non-zero noted value is not
    // found there; in every other column the first match is cleared, also
    // when it lies in row crossRow.
    for (int col = colLo; col <= colHi; ++col) {
        for (int row = rowLo; row <= rowHi; ++row) {
            if (m[row][col] == noted) {
                m[row][col] = 0;
                break;
            }
        }
    }
    m[crossRow][crossCol] = noted;
}

}  // namespace quelvar
