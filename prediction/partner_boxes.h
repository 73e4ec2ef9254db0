#pragma once
// The heavy partners of the contact sums, in ascending atom order, with a
// hierarchy of bounding boxes over runs of consecutive partners.
//
// The atoms of a residue, and the residues of a chain, follow one another in
// the atom table and sit close together in space, so the box of a short run
// of consecutive partners is small, and the box of a run of such boxes is not
// much larger. A contact sum can then pass over every run whose box lies
// beyond its absorption distance in one test (absorbed_terms.h), and still
// visit the remaining partners in ascending atom order.

#include <cstddef>
#include <vector>

#include "store/records.h"

namespace quelvar {

// One level of boxes, as separate arrays of their corners, padded to a whole
// number of groups of kFanout boxes. A padding box is empty (lo = +inf,
// hi = -inf: infinitely far). A box that holds a non-finite coordinate
// spans everything (lo = -inf, hi = +inf: distance 0), so it is never
// passed over as a whole; its partners are tested one by one.
struct BoxLevel {
    std::size_t count = 0;  // real boxes; the arrays hold a multiple of kFanout
    std::vector<float> lo[3];
    std::vector<float> hi[3];
};

class PartnerBoxes {
public:
    // Partners per leaf box, and boxes per box of the level above.
    static constexpr std::size_t kLeafSize = 32;
    static constexpr std::size_t kFanout = 8;

    // Collects the heavy atoms of table[1..atomCount] (is_heavy_atom) in
    // ascending atom order and builds the boxes over them.
    PartnerBoxes(const PdbAtom* table, int atomCount);

    // Real partners; the arrays are padded to a whole number of leaves.
    std::size_t size() const { return size_; }
    const float* x() const { return x_.data(); }
    const float* y() const { return y_.data(); }
    const float* z() const { return z_.data(); }
    const int* resNum() const { return resNum_.data(); }

    // levels()[0] are the leaves, box i covering partners
    // [i kLeafSize, (i + 1) kLeafSize); box i of level l + 1 covers boxes
    // [i kFanout, (i + 1) kFanout) of level l. The last level has at most
    // kFanout real boxes.
    const std::vector<BoxLevel>& levels() const { return levels_; }

private:
    std::size_t size_ = 0;
    std::vector<float> x_, y_, z_;
    std::vector<int> resNum_;
    std::vector<BoxLevel> levels_;
};

}  // namespace quelvar
