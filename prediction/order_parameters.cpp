#include "prediction/order_parameters.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <new>

#include "prediction/contact_sums.h"
#include "support/error_reports.h"
#include "support/nr_arrays.h"

namespace quelvar {

namespace {

// Whether atom a is a proline atom (not the first of the table) after a
// residue with a row: that residue's carbonyl oxygen never counts.
bool clears_previous_carbonyl(const PdbAtom* table, int a, int residueCount)
{
    const int r = table[a].resNum - 1;
    return a > 1 && is_proline(table[a]) && r >= 1 && r <= residueCount;
}

void write_order_parameters(const float* s2, int residueCount)
{
    const char* const path = "order_parameters.out";
    std::FILE* out = DateiOeffnen(path, "w");
    for (int r = 1; r <= residueCount; ++r) {
        if (s2[r] == 0.0f) continue;
        std::fprintf(out, "%s_%-4d %10.3f\n", ResidueName[r], r, static_cast<double>(s2[r]) - 0.1);
    }
    close_output_file(out, path);
}

}  // namespace

void calc_S2(const PdbAtom* table, float* s2, int atomCount, int residueCount)
{
    float* Hn_Sum = vector(1, residueCount);
    float* O_Sum = vector(1, residueCount);
    for (int r = 1; r <= residueCount; ++r) {
        Hn_Sum[r] = 0.0f;
        O_Sum[r] = 0.0f;
        s2[r] = 0.0f;
    }

#ifdef QUELVAR_LITERAL_CONTACT_SUMS
    // The whole run with the literal loop, built for the benchmark (bench/).
    contact_sums_reference(table, atomCount, residueCount, Hn_Sum, O_Sum);
#else
    // The carbonyl sums that the proline correction below clears need not
    // be computed at all. (Without memory for the marks, all are computed.)
    const std::unique_ptr<bool[]> carbonylCleared(
        new (std::nothrow) bool[static_cast<std::size_t>(residueCount) + 1]());
    for (int a = 1; carbonylCleared != nullptr && a <= atomCount; ++a)
        if (clears_previous_carbonyl(table, a, residueCount)) carbonylCleared[table[a].resNum - 1] = true;
    contact_sums(table, atomCount, residueCount, Hn_Sum, O_Sum, contact_sum_threads(), carbonylCleared.get());
#endif

    // The carbonyl oxygen of the residue before a proline never counts.
    for (int a = 1; a <= atomCount; ++a)
        if (clears_previous_carbonyl(table, a, residueCount)) O_Sum[table[a].resNum - 1] = 0.0f;

    for (int r = 2; r <= residueCount; ++r) {
        const double contacts = 0.8 * static_cast<double>(Hn_Sum[r]) + 0.8 * static_cast<double>(O_Sum[r - 1]);
        s2[r] = static_cast<float>(std::tanh(contacts));
    }

    write_order_parameters(s2, residueCount);

    free_vector(Hn_Sum, 1, residueCount);
    free_vector(O_Sum, 1, residueCount);
}

}  // namespace quelvar
