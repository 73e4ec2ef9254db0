#pragma once
// Contact sums of the order-parameter model.

#include "pdb/atom_names.h"
#include "store/records.h"

namespace quelvar {

using atom_names::is_amide_hydrogen;
using atom_names::is_carbonyl_oxygen;
using atom_names::is_heavy_atom;
using atom_names::is_proline;

// The literal all-pairs contact sums: for every " HN " atom (not of a
// proline) and every " O  " atom a, in ascending atom order, and every heavy
// partner b of another residue number, in ascending atom order,
// sum[resNum(a)] = float(double(sum) + exp(-double(dist(a, b)))).
// Hn_Sum and O_Sum (rows 1..residueCount) must be zero on entry. Atoms with a
// residue number below 1 are partners but have no sum of their own.
void contact_sums_reference(const PdbAtom* table, int atomCount, int residueCount, float* Hn_Sum, float* O_Sum);

// The literal terms of one query atom: exp(-d) of every heavy partner of
// another residue number in table[1..atomCount], added to *sum in ascending
// atom order, each rounded to single precision before the next.
void add_contact_terms(const PdbAtom* table, int atomCount, const PdbAtom& atom, float* sum);

// Which build of the fast sums runs: the best one the processor supports,
// or one chosen (the tests compare them). All give the same bits.
enum class ContactKernel { Automatic, Portable, Avx2 };

// How the fast sums work; every choice gives the same bits, only the speed
// differs. The run takes the defaults; tests vary them to reach every path.
struct ContactSumsOptions {
    ContactKernel kernel = ContactKernel::Automatic;
    // Far partners are passed over unevaluated, before a sum has grown, as
    // long as the uncertainty they leave stays below 2^-boundingBits of the
    // nearest partner's term (1..60; see contact_sums.cpp). Fewer bits pass
    // over more partners but leave more sums to be computed again.
    int boundingBits = 32;
};

// Whether kernel can run on this processor in this build.
bool contact_kernel_available(ContactKernel kernel);

// The contact sums of a run: bit for bit those of contact_sums_reference
// (same arguments and preconditions), computed on threadCount threads
// without the pairings that cannot change a sum (see
// contact_sums.cpp). The result does not depend on threadCount or on the
// options; a kernel that cannot run here falls back to the portable one.
// When carbonylCleared is given (rows 1..residueCount), O_Sum[r] is left at
// 0 for every r with carbonylCleared[r] set.
void contact_sums(const PdbAtom* table, int atomCount, int residueCount, float* Hn_Sum, float* O_Sum, int threadCount,
                  const bool* carbonylCleared = nullptr, ContactSumsOptions options = {});

// Threads for the contact sums of a run: default_thread_count().
int contact_sum_threads();

}  // namespace quelvar
