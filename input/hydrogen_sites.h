#pragma once
// Which backbone hydrogens --add-hydrogens places, where, and from what.
//
// In every residue that keeps a row (a residue number of at least 1, in
// the chosen chain where one is chosen) the hydrogens the model reads are
// placed where the residue lacks them (hydrogen_placement.h says how):
//   - the amide hydrogen " HN ", unless the residue has one (its " HN ", or
//     its " H  " renamed by --hydrogen-names pdb) or is a proline (PRO,
//     HYP, whose N carries none). It needs the residue's N and CA and the C
//     of its predecessor: the residue before it in file order, in the same
//     chain (model, chain, segment identifier, TER-ended segment), with C
//     within 2.0 A of N. A chain's first residue, a residue after a break
//     and a residue without those atoms get none, and are counted;
//   - the alpha hydrogen " HA " from N, CA, C and CB, or from N, CA and C
//     alone where CB is missing, unless the residue has " HA ", " HA1" or
//     "1HA "; a glycine's " HA1" and " HA2" where it has neither, the one
//     it lacks where it has one.
// Atoms are those the selection kept: one conformer, names as read (after
// --hydrogen-names and glycine's sides). A residue with an atom name twice
// among N, CA, C and CB has no position to place from, and gets no
// hydrogen from them.
//
// A structure read once for many frames places its hydrogens in every
// frame anew; the records then hold every amide hydrogen a peptide bond
// would give (each frame tells whether C(i-1) lies within 2.0 A of N).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "input/atom_records.h"
#include "input/hydrogen_placement.h"
#include "input/selection.h"

namespace quelvar::input {

// One hydrogen to place: what, after which kept record (its anchor, N or
// CA), from which kept records, and where.
struct HydrogenSite {
    HydrogenKind kind;
    std::size_t anchor;   // index in kept
    std::size_t from[4];  // indices in kept, heavy_atom_count(kind) of them
    Point position;       // computed from the coordinates given, where they were
};

// Why a residue that keeps a row has no amide hydrogen after placement.
struct MissingAmideHydrogens {
    long chainStarts = 0;   // the first residue of its chain
    long breaks = 0;        // C(i-1) further than 2.0 A from N
    long missingAtoms = 0;  // N, CA or C(i-1) missing, or one of them twice
    long count() const { return chainStarts + breaks + missingAtoms; }
};

struct HydrogenPlan {
    // Every hydrogen to write, in the order of their anchors (a glycine's
    // " HA1" before its " HA2").
    std::vector<HydrogenSite> sites;

    // For the warnings: amino-acid residues (prolines aside) left without
    // an amide hydrogen, each residue counted once whatever the models, and
    // the first few of them ("A1, B1, ...").
    MissingAmideHydrogens withoutAmide;
    std::string firstWithoutAmide;
    // Residues given hydrogens whose N-CA-C angle lies outside 95-125
    // degrees ("A108 (131.4)").
    long strained = 0;
    std::string firstStrained;
    // Residues given an amide hydrogen beside one named " H  ", which the
    // classic naming does not read.
    long besidePdbNamed = 0;
};

// How a plan takes coordinates.
enum class HydrogenCoordinates {
    Placed,     // from the records: an amide hydrogen without a peptide bond is not placed
    EveryFrame  // from each frame: every amide hydrogen a peptide bond may give is written
};

// The hydrogens to place among the kept records. position(k) gives the
// coordinates of kept record k; without it (null) none are known, and
// neither breaks nor angles are judged.
HydrogenPlan plan_hydrogens(const std::vector<AtomRecord>& atoms, const std::vector<KeptAtom>& kept,
                            const Selection& selection, const std::function<Point(std::size_t)>& position,
                            HydrogenCoordinates coordinates);

}  // namespace quelvar::input
