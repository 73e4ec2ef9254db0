#pragma once
// Further shapes in the offset-indexed layout: vectors of integers,
// characters, long integers and doubles; integer and double matrices; two
// views that give existing float storage matrix indexing without copying it;
// and a three-index float array. Every allocation failure ends the run
// through nrerror; every release takes the lower bounds the storage was
// made with (the upper bounds are accepted and ignored).

namespace quelvar {

int* ivector(int lo, int hi);
char* cvector(int lo, int hi);
long* lvector(int lo, int hi);
double* dvector(int lo, int hi);

void free_ivector(int* v, int lo, int hi);
void free_cvector(char* v, int lo, int hi);
void free_lvector(long* v, int lo, int hi);
void free_dvector(double* v, int lo, int hi);

double** dmatrix(int rowLo, int rowHi, int colLo, int colHi);
int** imatrix(int rowLo, int rowHi, int colLo, int colHi);

void free_dmatrix(double** m, int rowLo, int rowHi, int colLo, int colHi);
void free_imatrix(int** m, int rowLo, int rowHi, int colLo, int colHi);

// View of rows rowLo..rowHi, columns from colLo, of matrix a, re-indexed so
// that view[newRowLo][newColLo] is a[rowLo][colLo]. Only row handles are
// allocated; the elements stay a's. colHi takes no part.
float** submatrix(float** a, int rowLo, int rowHi, int colLo, int colHi, int newRowLo, int newColLo);
// View of a run b of nrow * ncol floats stored row after row, with
// view[rowLo][colLo] = b[0] (the run has no spare element in front).
float** convert_matrix(float* b, int rowLo, int rowHi, int colLo, int colHi);

// Give back a view's row handles only, given the view's own ranges (for a
// submatrix, rowLo is its newRowLo); the elements viewed stay intact.
void free_submatrix(float** view, int rowLo, int rowHi, int colLo, int colHi);
void free_convert_matrix(float** view, int rowLo, int rowHi, int colLo, int colHi);

// t[i][j][k] over rows, columns and depths in three blocks (top handles, row
// handles, elements); the elements form one run with k running fastest.
float*** f3tensor(int rowLo, int rowHi, int colLo, int colHi, int depLo, int depHi);
void free_f3tensor(float*** t, int rowLo, int rowHi, int colLo, int colHi, int depLo, int depHi);

}  // namespace quelvar
