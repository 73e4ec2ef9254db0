#include "support/nr_shapes.h"

#include "support/messages.h"
#include "support/nrerror.h"
#include "support/offset_array.h"

namespace quelvar {
namespace {

// Vector of any element type for lo..hi; failure ends the run with `failure`.
template <typename T>
T* offset_vector(int lo, int hi, const char* failure)
{
    T* v = allocate_offset_array<T>(lo, hi);
    if (v == nullptr) nrerror(failure);
    return v;
}

// Matrices of every element type report with the texts of the float matrix.
template <typename T>
T** offset_matrix(int rowLo, int rowHi, int colLo, int colHi)
{
    return allocate_offset_matrix<T>(rowLo, rowHi, colLo, colHi, messages::kMatrixRowsFailed,
                                     messages::kMatrixElementsFailed);
}

// A run of `count` elements behind one spare element, as one block; returns
// the first element of the run, or nullptr when the block cannot be had.
template <typename T>
T* allocate_run(long long count) noexcept
{
    return allocate_offset_array<T>(0, count - 1);
}

// The row handles of a view: nrow + 1 handles for rows lo..lo + nrow - 1
// with the spare in front. A view needs at least one row, since the handle
// of its first row lies behind the spare.
float** view_row_handles(long long lo, long long nrow, const char* failure)
{
    float** rows = nrow < 1 ? nullptr : allocate_offset_array<float*>(lo, lo + nrow - 1);
    if (rows == nullptr) nrerror(failure);
    return rows;
}

}  // namespace

int* ivector(int lo, int hi) { return offset_vector<int>(lo, hi, messages::kIvectorFailed); }
char* cvector(int lo, int hi) { return offset_vector<char>(lo, hi, messages::kCvectorFailed); }
long* lvector(int lo, int hi) { return offset_vector<long>(lo, hi, messages::kLvectorFailed); }
double* dvector(int lo, int hi) { return offset_vector<double>(lo, hi, messages::kDvectorFailed); }

void free_ivector(int* v, int lo, int /*hi*/) { release_offset_array(v, lo); }
void free_cvector(char* v, int lo, int /*hi*/) { release_offset_array(v, lo); }
void free_lvector(long* v, int lo, int /*hi*/) { release_offset_array(v, lo); }
void free_dvector(double* v, int lo, int /*hi*/) { release_offset_array(v, lo); }

double** dmatrix(int rowLo, int rowHi, int colLo, int colHi)
{
    return offset_matrix<double>(rowLo, rowHi, colLo, colHi);
}
int** imatrix(int rowLo, int rowHi, int colLo, int colHi) { return offset_matrix<int>(rowLo, rowHi, colLo, colHi); }

void free_dmatrix(double** m, int rowLo, int /*rowHi*/, int colLo, int /*colHi*/)
{
    release_offset_matrix(m, rowLo, colLo);
}

void free_imatrix(int** m, int rowLo, int /*rowHi*/, int colLo, int /*colHi*/)
{
    release_offset_matrix(m, rowLo, colLo);
}

float** submatrix(float** a, int rowLo, int rowHi, int colLo, int /*colHi*/, int newRowLo, int newColLo)
{
    const long long nrow = static_cast<long long>(rowHi) - rowLo + 1;
    float** view = view_row_handles(newRowLo, nrow, messages::kSubmatrixFailed);
    // Moving each row handle by colLo - newColLo makes [newColLo] land on a's [colLo].
    const long long shift = static_cast<long long>(colLo) - newColLo;
    for (long long k = 0; k < nrow; ++k) view[newRowLo + k] = a[rowLo + k] + shift;
    return view;
}

float** convert_matrix(float* b, int rowLo, int rowHi, int colLo, int colHi)
{
    const long long nrow = static_cast<long long>(rowHi) - rowLo + 1;
    const long long ncol = static_cast<long long>(colHi) - colLo + 1;
    float** view = view_row_handles(rowLo, nrow, messages::kConvertMatrixFailed);
    view[rowLo] = b - colLo;
    for (long long r = rowLo + 1LL; r <= rowHi; ++r) view[r] = view[r - 1] + ncol;
    return view;
}

void free_submatrix(float** view, int rowLo, int /*rowHi*/, int /*colLo*/, int /*colHi*/)
{
    release_offset_array(view, rowLo);
}

void free_convert_matrix(float** view, int rowLo, int /*rowHi*/, int /*colLo*/, int /*colHi*/)
{
    release_offset_array(view, rowLo);
}

float*** f3tensor(int rowLo, int rowHi, int colLo, int colHi, int depLo, int depHi)
{
    const long long nrow = static_cast<long long>(rowHi) - rowLo + 1;
    const long long ncol = static_cast<long long>(colHi) - colLo + 1;
    const long long ndep = static_cast<long long>(depHi) - depLo + 1;

    // Block 1: one handle per row. At least one row, as for a matrix.
    float*** t = nrow < 1 ? nullptr : allocate_offset_array<float**>(rowLo, rowHi);
    if (t == nullptr) nrerror(messages::kF3tensorFailed1);

    // Block 2: one handle per row and column, the rows one after another.
    // Without a column there is no room for the handle t[rowLo][colLo].
    long long handles = 0;
    float** rowHandles = nullptr;
    if (ncol >= 1 && !__builtin_mul_overflow(nrow, ncol, &handles)) rowHandles = allocate_run<float*>(handles);
    if (rowHandles == nullptr) {  // a failure gives back the blocks it had obtained
        release_offset_array(t, rowLo);
        nrerror(messages::kF3tensorFailed2);
    }
    t[rowLo] = rowHandles - colLo;

    // Block 3: the elements, ordered by row, then column, then depth.
    long long cells = 0;
    float* elements = nullptr;
    if (ndep >= 0 && !__builtin_mul_overflow(handles, ndep, &cells)) elements = allocate_run<float>(cells);
    if (elements == nullptr) {
        release_offset_array(rowHandles, 0);  // a run begins one element before its first
        release_offset_array(t, rowLo);
        nrerror(messages::kF3tensorFailed3);
    }
    t[rowLo][colLo] = elements - depLo;

    for (long long j = colLo + 1LL; j <= colHi; ++j) t[rowLo][j] = t[rowLo][j - 1] + ndep;
    for (long long i = rowLo + 1LL; i <= rowHi; ++i) {
        t[i] = t[i - 1] + ncol;
        t[i][colLo] = t[i - 1][colLo] + ncol * ndep;
        for (long long j = colLo + 1LL; j <= colHi; ++j) t[i][j] = t[i][j - 1] + ndep;
    }
    return t;
}

void free_f3tensor(float*** t, int rowLo, int /*rowHi*/, int colLo, int /*colHi*/, int depLo, int /*depHi*/)
{
    if (t == nullptr) return;
    release_offset_array(t[rowLo][colLo], depLo);  // elements: one before t[rowLo][colLo][depLo]
    release_offset_array(t[rowLo], colLo);         // row handles: one before t[rowLo][colLo]
    release_offset_array(t, rowLo);                // top handles: at t[rowLo - 1]
}

}  // namespace quelvar
