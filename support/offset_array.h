#pragma once
// The one block layout behind every array of the program.
//
// An array for the index range lo..hi (inclusive) is a single block of
// hi - lo + 2 elements; its handle is arranged so that [lo] is the second
// element and [lo - 1] the spare element in front, which is never touched.
// A matrix is an array of row handles in that layout plus one contiguous
// element block of nrow * ncol + 1 elements, rows stored one after another
// behind one spare element. The holder keeps only the handle; releases are
// given the lower bounds again to find the blocks.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "support/nrerror.h"

namespace quelvar {

// Elements of a block for lo..hi with its spare element, or 0 when the range
// cannot be laid out (hi < lo - 1) or its bytes do not fit a size_t.
template <typename T>
std::size_t offset_block_count(long long lo, long long hi) noexcept
{
    const long long count = hi - lo + 2;
    if (count < 1 || static_cast<unsigned long long>(count) > std::numeric_limits<std::size_t>::max() / sizeof(T))
        return 0;
    return static_cast<std::size_t>(count);
}

// Obtains the block for lo..hi and returns the handle, or nullptr when the
// block cannot be obtained. With `cleared`, every element reads as zero bytes
// (calloc leaves untouched pages unmapped, so a sparse table stays cheap).
template <typename T>
T* allocate_offset_array(long long lo, long long hi, bool cleared = false) noexcept
{
    const std::size_t count = offset_block_count<T>(lo, hi);
    if (count == 0) return nullptr;
    void* block = cleared ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
    if (block == nullptr) return nullptr;
    return static_cast<T*>(block) + 1 - lo;
}

// Gives back the block of a handle from allocate_offset_array; it begins at [lo - 1].
template <typename T>
void release_offset_array(T* handle, long long lo) noexcept
{
    if (handle != nullptr) std::free(handle + lo - 1);
}

// Matrix for rows rowLo..rowHi and columns colLo..colHi. Failures end the run
// through nrerror with rowsFailure (row handles) or elementsFailure (elements).
template <typename T>
T** allocate_offset_matrix(long long rowLo, long long rowHi, long long colLo, long long colHi, const char* rowsFailure,
                           const char* elementsFailure)
{
    const long long nrow = rowHi - rowLo + 1;
    const long long ncol = colHi - colLo + 1;
    if (nrow < 1) nrerror(rowsFailure);
    T** rows = allocate_offset_array<T*>(rowLo, rowHi);
    if (rows == nullptr) nrerror(rowsFailure);

    // A failure gives back the row handles it had obtained.
    long long cells = 0;
    T* elements = nullptr;
    if (ncol >= 0 && !__builtin_mul_overflow(nrow, ncol, &cells) &&
        static_cast<unsigned long long>(cells) < std::numeric_limits<std::size_t>::max() / sizeof(T))
        elements = static_cast<T*>(std::malloc((static_cast<std::size_t>(cells) + 1) * sizeof(T)));
    if (elements == nullptr) {
        release_offset_array(rows, rowLo);
        nrerror(elementsFailure);
    }

    rows[rowLo] = elements + 1 - colLo;
    for (long long r = rowLo + 1; r <= rowHi; ++r) rows[r] = rows[r - 1] + ncol;
    return rows;
}

// Gives back a matrix: first the element block, which begins one element
// before [rowLo][colLo], then the row handles, which begin at [rowLo - 1].
template <typename T>
void release_offset_matrix(T** rows, long long rowLo, long long colLo) noexcept
{
    if (rows == nullptr) return;
    std::free(rows[rowLo] + colLo - 1);
    release_offset_array(rows, rowLo);
}

}  // namespace quelvar
