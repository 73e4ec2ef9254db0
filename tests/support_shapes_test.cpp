// Further offset-indexed shapes (vectors, matrices, views, three-index
// arrays) and the fill routines.

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/fill_routines.h"
#include "support/nr_arrays.h"
#include "support/nr_shapes.h"
#include "tests/as_program.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports AddressSanitizer through __has_feature, and GCC defines __SANITIZE_ADDRESS__
// below. Both branches may define the macro, which is allowed because the replacement text is
// identical.
#define QUELVAR_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QUELVAR_TEST_ASAN 1
#endif

#ifdef QUELVAR_TEST_ASAN
// The sanitizer's allocator queries (its header is not shipped with every
// compiler, the functions are in every runtime).
extern "C" int __sanitizer_get_ownership(const volatile void* p);
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* p);

// The allocation-failure test asks for more memory than any address space
// holds; like the C library, the sanitizer's allocator is to answer with a
// null pointer rather than end the process itself.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace quelvar {
namespace {

// Bytes of the heap block that begins exactly at start, when the build can
// tell: AddressSanitizer keeps the requested size of every block, and owns
// only pointers to a block's beginning. Elsewhere the layout is checked by
// addresses alone.
std::optional<std::size_t> heap_block_bytes(const void* start)
{
#ifdef QUELVAR_TEST_ASAN
    // A pointer that is not the start of a heap block reports size 0. expect_block then fails for
    // any nonzero count, which shows that the address checked is not where the allocation begins.
    if (__sanitizer_get_ownership(start) == 0) return std::size_t{0};
    return __sanitizer_get_allocated_size(start);
#else
    (void)start;
    // Without the sanitizer the size cannot be known. expect_block then checks nothing, and the
    // address-difference expectations in each test remain the only layout check.
    return std::nullopt;
#endif
}

// Expects a block of `count` elements of `size` bytes beginning at start.
void expect_block(const void* start, long long count, std::size_t size, const char* what)
{
    // The size is compared only when it is known. Example: an int vector 1..5 must be 5 - 1 + 2 =
    // 6 elements, which is 24 bytes with 4-byte int.
    if (const auto bytes = heap_block_bytes(start)) {
        EXPECT_EQ(*bytes, static_cast<std::size_t>(count) * size) << what << " is not a block of " << count;
    }
}

// ---------------------------------------------------------------- vectors

template <typename T>
struct VectorShape;
// Each specialisation pairs an element type with its allocator and releaser, so one typed test
// body covers all four vector kinds.
template <>
struct VectorShape<int> {
    static int* make(int lo, int hi) { return ivector(lo, hi); }
    static void release(int* v, int lo, int hi) { free_ivector(v, lo, hi); }
};
template <>
struct VectorShape<char> {
    static char* make(int lo, int hi) { return cvector(lo, hi); }
    static void release(char* v, int lo, int hi) { free_cvector(v, lo, hi); }
};
template <>
struct VectorShape<long> {
    static long* make(int lo, int hi) { return lvector(lo, hi); }
    static void release(long* v, int lo, int hi) { free_lvector(v, lo, hi); }
};
template <>
struct VectorShape<double> {
    static double* make(int lo, int hi) { return dvector(lo, hi); }
    static void release(double* v, int lo, int hi) { free_dvector(v, lo, hi); }
};

// The fixture is empty and serves only to carry the element type into TYPED_TEST.
template <typename T>
class OffsetVectorShapes : public ::testing::Test {
};
using VectorElements = ::testing::Types<int, char, long, double>;
// The suite runs once for each of int, char, long and double.
TYPED_TEST_SUITE(OffsetVectorShapes, VectorElements);

// A vector's spare element v[lo-1] starts the heap block. The block holds hi - lo + 2 elements, so
// for -3..2 it is 7 elements with the spare at v[-4].
TYPED_TEST(OffsetVectorShapes, FirstIndexIsSecondElementOfOneBlock)
{
    using T = TypeParam;
    struct Case {
        int lo, hi;
    };
    // (1, 1): a block of two elements whose second is [1]; (1, 0): the spare alone.
    for (const Case c : {Case{1, 1}, Case{1, 5}, Case{-3, 2}, Case{7, 9}, Case{1, 0}}) {
        // The trace tags every failure inside this iteration with its range.
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        T* v = VectorShape<T>::make(c.lo, c.hi);
        // For 1..0 the count is 1, the spare alone.
        expect_block(&v[c.lo - 1], c.hi - c.lo + 2, sizeof(T), "vector");
        // Every element from the spare to [hi] lies inside the block.
        for (int i = c.lo - 1; i <= c.hi; ++i) v[i] = static_cast<T>(i + 20);
        // The written values stay between -4 + 20 = 16 and 9 + 20 = 29, so they fit in char and
        // the comparison works for every type.
        for (int i = c.lo - 1; i <= c.hi; ++i) EXPECT_EQ(v[i], static_cast<T>(i + 20));
        // The difference is hi - lo + 1, which proves [lo-1]..[hi] are consecutive; for 7..9 it is
        // 3.
        EXPECT_EQ(&v[c.hi] - &v[c.lo - 1], c.hi - c.lo + 1);
        VectorShape<T>::release(v, c.lo, c.hi);
    }
}

// --------------------------------------------------------------- matrices

template <typename T>
struct MatrixShape;
// These map each element type to its allocator and releaser, as VectorShape does for vectors.
template <>
struct MatrixShape<double> {
    static double** make(int rl, int rh, int cl, int ch) { return dmatrix(rl, rh, cl, ch); }
    static void release(double** m, int rl, int rh, int cl, int ch) { free_dmatrix(m, rl, rh, cl, ch); }
};
template <>
struct MatrixShape<int> {
    static int** make(int rl, int rh, int cl, int ch) { return imatrix(rl, rh, cl, ch); }
    static void release(int** m, int rl, int rh, int cl, int ch) { free_imatrix(m, rl, rh, cl, ch); }
};

template <typename T>
class OffsetMatrixShapes : public ::testing::Test {
};
using MatrixElements = ::testing::Types<double, int>;
TYPED_TEST_SUITE(OffsetMatrixShapes, MatrixElements);

// A matrix has two blocks. The first holds nrow + 1 row handles, beginning at m[rowLo-1]. The
// second holds nrow * ncol + 1 elements, beginning one element before m[rowLo][colLo].
TYPED_TEST(OffsetMatrixShapes, RowsFollowEachOtherBehindOneSpare)
{
    using T = TypeParam;
    struct Case {
        int rowLo, rowHi, colLo, colHi;
    };
    for (const Case c : {Case{1, 3, 1, 5}, Case{1, 1, 1, 1}, Case{0, 2, -2, 1}, Case{4, 5, 10, 12}}) {
        SCOPED_TRACE(testing::Message() << c.rowLo << ".." << c.rowHi << " x " << c.colLo << ".." << c.colHi);
        // Example 0..2 x -2..1: nrow is 3 and ncol is 4, so the elements block holds 13 values.
        const int nrow = c.rowHi - c.rowLo + 1;
        const int ncol = c.colHi - c.colLo + 1;
        T** m = MatrixShape<T>::make(c.rowLo, c.rowHi, c.colLo, c.colHi);
        expect_block(&m[c.rowLo - 1], nrow + 1, sizeof(T*), "row handles");
        expect_block(&m[c.rowLo][c.colLo] - 1, nrow * ncol + 1, sizeof(T), "elements");
        for (int r = c.rowLo; r <= c.rowHi; ++r)
            for (int col = c.colLo; col <= c.colHi; ++col)
                EXPECT_EQ(&m[r][col] - &m[c.rowLo][c.colLo], (r - c.rowLo) * ncol + (col - c.colLo));
        // Each row begins directly behind the last element of the row before it, so there are no
        // gaps between rows.
        for (int r = c.rowLo; r < c.rowHi; ++r) EXPECT_EQ(&m[r + 1][c.colLo], &m[r][c.colHi] + 1);
        MatrixShape<T>::release(m, c.rowLo, c.rowHi, c.colLo, c.colHi);
    }
}

// ------------------------------------------------------------------ views

TEST(Submatrix, ReindexesRowsAndColumnsOfTheMatrixViewed)
{
    struct Case {
        int rowLo, rowHi, colLo, colHi, newRowLo, newColLo;
    };
    for (const Case c :
         {Case{2, 4, 3, 5, 1, 1}, Case{1, 5, 1, 6, 1, 1}, Case{3, 3, 2, 4, 0, -1}, Case{2, 5, 4, 6, 10, 7}}) {
        SCOPED_TRACE(testing::Message() << c.rowLo << ".." << c.rowHi << " x " << c.colLo << ".." << c.colHi << " at "
                                        << c.newRowLo << "," << c.newColLo);
        // The elements are never read here, only their addresses compared, so they are left
        // unfilled.
        float** a = matrix(1, 5, 1, 6);
        const int nrow = c.rowHi - c.rowLo + 1;
        // The view is given a 3..3 x 2..4 area of a, for example, and renumbers it from newRowLo
        // and newColLo. The bounds may be zero or negative, as in the third case.
        float** view = submatrix(a, c.rowLo, c.rowHi, c.colLo, c.colHi, c.newRowLo, c.newColLo);
        // The view has its own handle block of nrow + 1 pointers. The loop below shows it has no
        // element block of its own: each cell's address is the address in a.
        expect_block(&view[c.newRowLo - 1], nrow + 1, sizeof(float*), "view row handles");
        for (int k = 0; k < nrow; ++k)
            for (int j = 0; j <= c.colHi - c.colLo; ++j)
                EXPECT_EQ(&view[c.newRowLo + k][c.newColLo + j], &a[c.rowLo + k][c.colLo + j]);
        // Case four: rows 2..5 become 10..13 and columns 4..6 become 7..9.
        const int newRowHi = c.newRowLo + nrow - 1;
        // The view is released with its new bounds, and before a, whose elements it points into.
        free_submatrix(view, c.newRowLo, newRowHi, c.newColLo, c.newColLo + c.colHi - c.colLo);
        free_matrix(a, 1, 5, 1, 6);
    }
}

TEST(Submatrix, SharesElementsBothWaysAndReleaseLeavesThem)
{
    float** a = matrix(1, 5, 1, 6);
    // Starting from zeros means the two writes below are the only nonzero values.
    Matrix_Initialisierung(a, 1, 5, 1, 6, 0.0f);
    float** view = submatrix(a, 2, 4, 3, 5, 1, 1);
    EXPECT_EQ(&view[1][1], &a[2][3]);
    EXPECT_EQ(&view[3][3], &a[4][5]);
    view[1][1] = 1.5f;  // seen through a
    a[4][5] = 2.5f;     // seen through the view
    EXPECT_EQ(a[2][3], 1.5f);
    EXPECT_EQ(view[3][3], 2.5f);
    // After the release, a's elements keep their values and stay writable. This shows
    // free_submatrix returns only the view's handles.
    free_submatrix(view, 1, 3, 1, 3);
    EXPECT_EQ(a[2][3], 1.5f);
    EXPECT_EQ(a[4][5], 2.5f);
    a[2][3] = 3.5f;  // the elements still belong to a
    EXPECT_EQ(a[2][3], 3.5f);
    free_matrix(a, 1, 5, 1, 6);
}

TEST(ConvertMatrix, RowsFollowEachOtherInTheRunViewed)
{
    struct Case {
        int rowLo, rowHi, colLo, colHi;
    };
    for (const Case c : {Case{1, 2, 1, 3}, Case{1, 1, 1, 6}, Case{0, 2, -1, 0}, Case{3, 8, 5, 5}}) {
        SCOPED_TRACE(testing::Message() << c.rowLo << ".." << c.rowHi << " x " << c.colLo << ".." << c.colHi);
        const int nrow = c.rowHi - c.rowLo + 1;
        const int ncol = c.colHi - c.colLo + 1;
        // The buffer holds exactly nrow * ncol floats with no spare. For 0..2 x -1..0 that is 6
        // floats.
        std::vector<float> b(static_cast<std::size_t>(nrow * ncol));
        float** view = convert_matrix(b.data(), c.rowLo, c.rowHi, c.colLo, c.colHi);
        expect_block(&view[c.rowLo - 1], nrow + 1, sizeof(float*), "view row handles");
        // Cell [rowLo+k][colLo+j] maps to b[k * ncol + j]. For example, k = 1 and j = 1 with ncol
        // 2 give b[3].
        for (int k = 0; k < nrow; ++k)
            for (int j = 0; j < ncol; ++j) EXPECT_EQ(&view[c.rowLo + k][c.colLo + j], &b[k * ncol + j]);
        free_convert_matrix(view, c.rowLo, c.rowHi, c.colLo, c.colHi);
    }
}

TEST(ConvertMatrix, SharesElementsBothWaysAndReleaseLeavesThem)
{
    // A stack array is used, so the view must point into it without taking ownership.
    float b[6] = {10, 11, 12, 13, 14, 15};
    float** view = convert_matrix(b, 1, 2, 1, 3);
    EXPECT_EQ(&view[1][1], &b[0]);
    EXPECT_EQ(&view[1][3], &b[2]);
    EXPECT_EQ(&view[2][1], &b[3]);
    EXPECT_EQ(view[2][3], 15.0f);
    // view[2][2] is b[(2 - 1) * 3 + (2 - 1)], which is b[4].
    view[2][2] = -1.0f;  // seen in b
    // b[2] is view[1][3]: row 1, third column.
    b[2] = -2.0f;        // seen through the view
    EXPECT_EQ(b[4], -1.0f);
    EXPECT_EQ(view[1][3], -2.0f);
    free_convert_matrix(view, 1, 2, 1, 3);
    // The release leaves the caller's buffer unchanged. Only the two writes above differ from the
    // starting values.
    const float expected[6] = {10, 11, -2, 13, -1, 15};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(b[i], expected[i]) << i;
}

// ------------------------------------------------------ three-index array

TEST(F3tensor, ElementsFormOneRunWithDepthFastest)
{
    struct Case {
        int rowLo, rowHi, colLo, colHi, depLo, depHi;
    };
    // The last case has depth 1..0, which is empty. Its elements block is then just the spare, and
    // the innermost loop never runs.
    for (const Case c : {Case{1, 2, 1, 2, 1, 3}, Case{1, 1, 1, 1, 1, 1}, Case{0, 2, -1, 1, 3, 4},
                         Case{5, 7, 2, 2, -2, 1}, Case{1, 2, 1, 3, 1, 0}}) {
        SCOPED_TRACE(testing::Message() << c.rowLo << ".." << c.rowHi << " x " << c.colLo << ".." << c.colHi << " x "
                                        << c.depLo << ".." << c.depHi);
        const int nrow = c.rowHi - c.rowLo + 1;
        const int ncol = c.colHi - c.colLo + 1;
        // Example 0..2 x -1..1 x 3..4: 3 * 3 * 2 = 18 cells, and the elements block holds 19.
        const int ndep = c.depHi - c.depLo + 1;
        float*** t = f3tensor(c.rowLo, c.rowHi, c.colLo, c.colHi, c.depLo, c.depHi);
        // There are three blocks, each starting with a spare. The top block holds nrow + 1
        // pointers to rows of handles, beginning at t[rowLo-1].
        expect_block(&t[c.rowLo - 1], nrow + 1, sizeof(float**), "top handles");
        // The row handles are one run of nrow * ncol pointers. One spare pointer sits before
        // t[rowLo][colLo].
        expect_block(&t[c.rowLo][c.colLo] - 1, nrow * ncol + 1, sizeof(float*), "row handles");
        expect_block(&t[c.rowLo][c.colLo][c.depLo] - 1, nrow * ncol * ndep + 1, sizeof(float), "elements");
        for (int i = c.rowLo; i <= c.rowHi; ++i) {
            // Row i's handles start (i - rowLo) * ncol entries into the shared run of handles.
            EXPECT_EQ(&t[i][c.colLo] - &t[c.rowLo][c.colLo], (i - c.rowLo) * ncol);
            for (int j = c.colLo; j <= c.colHi; ++j)
                for (int k = c.depLo; k <= c.depHi; ++k)
                    EXPECT_EQ(&t[i][j][k] - &t[c.rowLo][c.colLo][c.depLo],
                              ((i - c.rowLo) * ncol + (j - c.colLo)) * ndep + (k - c.depLo));
        }
        free_f3tensor(t, c.rowLo, c.rowHi, c.colLo, c.colHi, c.depLo, c.depHi);
    }
}

TEST(F3tensor, ThirteenElementsForTwoByTwoByThree)
{
    float*** t = f3tensor(1, 2, 1, 2, 1, 3);
    // Column 2 of row 1 begins right behind the last depth cell of column 1.
    EXPECT_EQ(&t[1][2][1], &t[1][1][3] + 1);
    // Row 2 begins right behind the last cell of row 1.
    EXPECT_EQ(&t[2][1][1], &t[1][2][3] + 1);
    float* spare = &t[1][1][1] - 1;
    EXPECT_EQ(&t[2][2][3] - spare, 12);  // spare plus twelve cells: thirteen floats
    // All thirteen are writable (AddressSanitizer would see a shorter block).
    for (int n = 0; n <= 12; ++n) spare[n] = static_cast<float>(n);
    // [2][1][1] is cell ((1 * 2 + 0) * 3 + 0) = 6 past [1][1][1], which is 7 past the spare. It
    // therefore holds 7.
    EXPECT_EQ(t[2][1][1], 7.0f);
    free_f3tensor(t, 1, 2, 1, 2, 1, 3);
}

// ----------------------------------------------------------- fill routines

TEST(VectorFill, FillsExactlyTheRange)
{
    float* v = vector(0, 6);
    int* iv = ivector(0, 6);
    // -1 marks every cell the fill routines must leave alone.
    for (int i = 0; i <= 6; ++i) {
        v[i] = -1.0f;
        iv[i] = -1;
    }
    // Only indices 2..5 are filled, inclusive at both ends.
    Vector_Initialisierung(v, 2, 5, 0.25f);
    iVector_Initialisierung(iv, 2, 5, 42);
    Vector_Initialisierung(v, 3, 2, 9.0f);  // an empty range writes nothing
    iVector_Initialisierung(iv, 3, 2, 9);
    for (int i = 0; i <= 6; ++i) {
        const bool inside = i >= 2 && i <= 5;
        EXPECT_EQ(v[i], inside ? 0.25f : -1.0f) << i;
        EXPECT_EQ(iv[i], inside ? 42 : -1) << i;
    }
    free_ivector(iv, 0, 6);
    free_vector(v, 0, 6);
}

// A 4 x 5 grid of expected values, rows 1..4, columns 1..5.
using Grid = std::vector<std::vector<int>>;

// Grid row r goes to matrix row r + 1, and grid column c to column c + 1. The zero-based grid
// therefore fills a matrix indexed from 1.
template <typename T>
void load(T** m, const Grid& grid)
{
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c) m[r + 1][c + 1] = static_cast<T>(grid[r][c]);
}

// This reads back in the same way as load, reporting any mismatch with its one-based position.
template <typename T>
void expect_grid(T** m, const Grid& grid)
{
    for (std::size_t r = 0; r < grid.size(); ++r)
        for (std::size_t c = 0; c < grid[r].size(); ++c)
            EXPECT_EQ(m[r + 1][c + 1], static_cast<T>(grid[r][c])) << "[" << r + 1 << "][" << c + 1 << "]";
}

TEST(IntegerMatrixFill, FillsExactlyTheRange)
{
    int** m = imatrix(1, 4, 1, 5);
    // The element spare sits just before [1][1]. It is set to 5 so the test can tell whether a
    // fill writes below the range.
    int* spare = &m[1][1] - 1;
    *spare = 5;
    iMatrix_Initialisierung(m, 1, 4, 1, 5, 0);
    // Rows 2..3 and columns 2..4 become 8, leaving a border of zeros around them.
    iMatrix_Initialisierung(m, 2, 3, 2, 4, 8);
    iMatrix_Initialisierung(m, 4, 3, 1, 5, 9);  // an empty row range writes nothing
    iMatrix_Initialisierung(m, 1, 4, 5, 4, 9);  // an empty column range writes nothing
    expect_grid(m, {{0, 0, 0, 0, 0}, {0, 8, 8, 8, 0}, {0, 8, 8, 8, 0}, {0, 0, 0, 0, 0}});
    // Even the full-range fill above leaves the spare at 5.
    EXPECT_EQ(*spare, 5);
    free_imatrix(m, 1, 4, 1, 5);
}

struct CrossFillCase {
    const char* name;
    int rowLo, rowHi, colLo, colHi, crossRow, crossCol, value, crossValue;
    Grid expected;  // from a grid of 7s
};

// Only the cross changes: row crossRow and column crossCol, each within the given ranges, take
// value, and the cell where they meet takes crossValue. In the second case the fill stays within
// rows 2..3 and columns 2..4, so row 1, row 4 and columns 1 and 5 keep their 7s.
const std::vector<CrossFillCase> cross_fill_cases = {
    {"whole matrix", 1, 4, 1, 5, 2, 3, 1, 9, {{7, 7, 1, 7, 7}, {1, 1, 9, 1, 1}, {7, 7, 1, 7, 7}, {7, 7, 1, 7, 7}}},
    {"part of the matrix",
     2,
     3,
     2,
     4,
     3,
     2,
     0,
     -4,
     {{7, 7, 7, 7, 7}, {7, 0, 7, 7, 7}, {7, -4, 0, 0, 7}, {7, 7, 7, 7, 7}}},
    {"cross value equal to value",
     1,
     4,
     1,
     5,
     4,
     5,
     3,
     3,
     {{7, 7, 7, 7, 3}, {7, 7, 7, 7, 3}, {7, 7, 7, 7, 3}, {3, 3, 3, 3, 3}}},
};

// The routines are passed as function pointers, so the same cases run against the float routines
// and the int routines.
template <typename T>
void check_cross_fill(void (*fill)(T**, int, int, int, int, int, int, T, T), T** (*make)(int, int, int, int),
                      void (*release)(T**, int, int, int, int))
{
    for (const CrossFillCase& c : cross_fill_cases) {
        SCOPED_TRACE(c.name);
        T** m = make(1, 4, 1, 5);
        // Every case starts from a matrix of 7s, so any cell the routine writes stands out.
        load(m, Grid(4, std::vector<int>(5, 7)));
        fill(m, c.rowLo, c.rowHi, c.colLo, c.colHi, c.crossRow, c.crossCol, static_cast<T>(c.value),
             static_cast<T>(c.crossValue));
        expect_grid(m, c.expected);
        release(m, 1, 4, 1, 5);
    }
}

TEST(CrossFill, CrossingCellEndsAsCrossValue)
{
    // The routine names are used exactly as the library declares them.
    check_cross_fill<float>(Matrix_CorssInitialisierung, matrix, free_matrix);
    check_cross_fill<int>(iMatrix_CorssInitialisierung, imatrix, free_imatrix);
}

struct CrossClearingCase {
    const char* name;
    int rowLo, rowHi, colLo, colHi, crossRow, crossCol;
    Grid before, after;  // rows 1..5, columns 1..6
};

const std::vector<CrossClearingCase> cross_clearing_cases = {
    // The crossing column becomes 0 within rows 2..5; every other "match" of
    // 0 is an element that already holds 0.
    {"noted value 0",
     2,
     5,
     1,
     5,
     2,
     4,
     {{5, 5, 5, 5, 5, 5},  //
      {1, 0, 5, 0, 6, 5},
      {5, 5, 5, 4, 8, 5},
      {0, 5, 0, 5, 7, 5},
      {9, 9, 5, 5, 9, 5}},
     {{5, 5, 5, 5, 5, 5},  //
      {1, 0, 5, 0, 6, 5},
      {5, 5, 5, 0, 8, 5},
      {0, 5, 0, 0, 7, 5},
      {9, 9, 5, 0, 9, 5}}},
    // Noted 5 at [3][2]. Column 1: first 5 from row 2 down is in row 3, the
    // crossing row. Column 2: only zeros after step 2, nothing found; the
    // crossing cell gets 5 back. Column 3: row 2. Column 4: row 4, row 5 kept.
    // Column 5: no 5. Row 1 (above rowLo) and column 6 (behind colHi) untouched.
    {"noted value 5",
     2,
     5,
     1,
     5,
     3,
     2,
     {{5, 5, 5, 5, 5, 5},  //
      {1, 5, 5, 3, 6, 5},
      {5, 5, 5, 4, 8, 5},
      {5, 5, 0, 5, 7, 5},
      {9, 9, 5, 5, 9, 5}},
     {{5, 5, 5, 5, 5, 5},  //
      {1, 0, 0, 3, 6, 5},
      {0, 5, 5, 4, 8, 5},
      {5, 0, 0, 0, 7, 5},
      {9, 0, 5, 5, 9, 5}}},
    // Noted -2 at [1][1]: the crossing column is searched first and holds
    // only zeros; the match in column 3 lies in the crossing row itself.
    {"match in the crossing row",
     1,
     5,
     1,
     6,
     1,
     1,
     {{-2, 4, -2, 4, 4, 4},  //
      {-2, 4, -2, -2, 4, 4},
      {4, 4, 4, 4, 4, -2},
      {4, -2, 4, 4, 4, -2},
      {-2, 4, 4, -2, 4, 4}},
     {{-2, 4, 0, 4, 4, 4},  //
      {0, 4, -2, 0, 4, 4},
      {0, 4, 4, 4, 4, 0},
      {0, 0, 4, 4, 4, -2},
      {0, 4, 4, -2, 4, 4}}},
};

TEST(CrossClearing, ClearsCrossingColumnAndFirstMatchPerColumn)
{
    for (const CrossClearingCase& c : cross_clearing_cases) {
        SCOPED_TRACE(c.name);
        int** m = imatrix(1, 5, 1, 6);
        load(m, c.before);
        // The routine takes no value argument. Judging from the cases, it notes the value at
        // [crossRow][crossCol] and clears cells in place from there.
        iMatrix_Corss_findingInitialisierung(m, c.rowLo, c.rowHi, c.colLo, c.colHi, c.crossRow, c.crossCol);
        expect_grid(m, c.after);
        free_imatrix(m, 1, 5, 1, 6);
    }
}

// ------------------------------------------------------------- failures

// The three lines of the report, matched whole; the dots and brackets
// literally. Memory the allocator refuses may, in a sanitizer build, be
// preceded by the sanitizer's own one-line warning.
std::string report(const std::string& text, bool allocatorRefused = false)
{
    // Dots and parentheses in the text are escaped for the regular expression. For example,
    // "ivector()" becomes "ivector\(\)".
    std::string escaped;
    for (const char ch : text) {
        if (ch == '(' || ch == ')' || ch == '.') escaped += '\\';
        escaped += ch;
    }
    // The pattern is anchored at both ends, so the whole stderr output must match and nothing else
    // may appear.
    std::string start = "^";
#ifdef QUELVAR_TEST_ASAN
    // The sanitizer may print one warning line of its own when it refuses a request. The pattern
    // allows that line, but only before the report.
    if (allocatorRefused) start += "(==[0-9]+==WARNING: AddressSanitizer failed to allocate 0x[0-9a-f]+ bytes\n)?";
#else
    (void)allocatorRefused;
#endif
    // The report is three lines, each ending in a newline: a fixed heading, the routine's text,
    // and a fixed closing line.
    return start + "Numerical Recipes run-time error\\.\\.\\.\n" + escaped +
           "\n\\.\\.\\.now exiting to system\\.\\.\\.\n$";
}

struct FailureCase {
    const char* text;
    std::function<void()> request;
};

TEST(ShapeAllocationDeath, MemoryNoMachineHasEndsWithThreeLineReport)
{
    // 2^20 rows of 2^32 columns: 2^52 elements, petabytes, beyond any
    // address space. The row handles (8 MiB) are obtained first.
    const std::vector<FailureCase> cases = {
        {"allocation failure 2 in matrix()", [] { dmatrix(1, 1 << 20, INT_MIN, INT_MAX); }},
        {"allocation failure 2 in matrix()", [] { imatrix(1, 1 << 20, INT_MIN, INT_MAX); }},
        {"allocation failure 3 in f3tensor()", [] { f3tensor(1, 1 << 10, 1, 1 << 10, INT_MIN, INT_MAX); }},
    };
    // Each request runs in a child process and must exit with code 1 with stderr matching the
    // report. For f3tensor, 2^10 x 2^10 gives 2^20 row handles, and the expected text names
    // failure 3.
    for (const FailureCase& c : cases)
        EXPECT_EXIT(as_program([&] { c.request(); }), ::testing::ExitedWithCode(1), report(c.text, true)) << c.text;
}

TEST(ShapeAllocationDeath, RangesWithoutRoomAreRefusedLikeMissingMemory)
{
    float** a = matrix(1, 3, 1, 3);
    float b[4] = {};
    // Every case has one reversed range. For a matrix, failure 1 follows reversed rows and failure
    // 2 reversed columns. For f3tensor, failures 1, 2 and 3 follow reversed rows, columns and
    // depth.
    const std::vector<FailureCase> cases = {
        {"allocation failure in ivector()", [] { ivector(5, 1); }},
        {"allocation failure in cvector()", [] { cvector(5, 1); }},
        {"allocation failure in lvector()", [] { lvector(5, 1); }},
        {"allocation failure in dvector()", [] { dvector(5, 1); }},
        {"allocation failure 1 in matrix()", [] { dmatrix(1, 0, 1, 5); }},
        {"allocation failure 2 in matrix()", [] { imatrix(1, 2, 5, 1); }},
        {"allocation failure in submatrix()", [a] { submatrix(a, 3, 2, 1, 3, 1, 1); }},
        {"allocation failure in convert_matrix()", [&b] { convert_matrix(b, 2, 1, 1, 2); }},
        {"allocation failure 1 in f3tensor()", [] { f3tensor(2, 1, 1, 2, 1, 2); }},
        {"allocation failure 2 in f3tensor()", [] { f3tensor(1, 2, 2, 1, 1, 2); }},
        {"allocation failure 3 in f3tensor()", [] { f3tensor(1, 2, 1, 2, 3, 1); }},
    };
    for (const FailureCase& c : cases)
        EXPECT_EXIT(as_program([&] { c.request(); }), ::testing::ExitedWithCode(1), report(c.text)) << c.text;
    // The requests ran only in child processes, so the parent still owns a and releases it here.
    free_matrix(a, 1, 3, 1, 3);
}

}  // namespace
}  // namespace quelvar
