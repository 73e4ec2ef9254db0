#include "input/hydrogen_sites.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "input/glycine_sides.h"
#include "pdb/atom_names.h"
#include "pdb/pdb_fields.h"

namespace quelvar::input {

namespace {

using namespace atom_names;

constexpr char kBetaCarbon[] = " CB ";

// Residues named in a warning before "...".
constexpr std::size_t kShown = 3;

std::string_view trimmed(std::string_view name)
{
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// Proline and hydroxyproline, also in the force fields' terminal forms:
// their N carries no hydrogen.
bool is_proline_name(std::string_view resName)
{
    std::string_view name = trimmed(resName);
    if (name.size() == 4 && (name[0] == 'N' || name[0] == 'C')) name.remove_prefix(1);
    return name == "PRO" || name == "HYP";
}

// A backbone atom of a residue: its index in kept, plus one (0: absent),
// and whether the name came twice.
struct BackboneAtom {
    std::size_t at = 0;
    bool repeated = false;
    void found(std::size_t k)
    {
        if (at != 0) repeated = true;
        at = k + 1;
    }
    bool usable() const { return at != 0 && !repeated; }
    std::size_t index() const { return at - 1; }
};

struct Residue {
    std::size_t first;  // index in kept of its first record
    BackboneAtom n, ca, c, cb;
    bool amideHydrogen = false;  // " HN " (the naming's amide hydrogen)
    bool pdbAmideName = false;   // " H  ", not read under the classic naming
    bool alphaHydrogen = false;  // " HA ", " HA1" or "1HA " (a residue other than glycine)
    int glycineCbSide = 0;       // a glycine's alpha hydrogens standing for each side
    int glycineOtherSide = 0;
};

// Adds label to a warning's list of the first few residues, once.
void note(std::unordered_set<std::string>& seen, std::string& shown, const std::string& label)
{
    if (!seen.insert(label).second) return;
    if (seen.size() <= kShown) shown += (shown.empty() ? "" : ", ") + label;
    if (seen.size() == kShown + 1) shown += ", ...";
}

}  // namespace

HydrogenPlan plan_hydrogens(const std::vector<AtomRecord>& atoms, const std::vector<KeptAtom>& kept,
                            const Selection& selection, const std::function<Point(std::size_t)>& position,
                            HydrogenCoordinates coordinates)
{
    // The residues in the order of their first records.
    std::vector<Residue> residues;
    std::vector<std::size_t> residueOf(kept.size());
    {
        std::unordered_map<std::string, std::size_t> byKey;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const auto [entry, added] = byKey.try_emplace(residue_key(atoms[kept[k].index]), residues.size());
            if (added) residues.push_back(Residue{k, {}, {}, {}, {}});
            residueOf[k] = entry->second;
            Residue& residue = residues[entry->second];
            const std::string_view name(kept[k].name, 4);
            if (name == kNitrogen) residue.n.found(k);
            if (name == kAlphaCarbon) residue.ca.found(k);
            if (name == kCarbonylCarbon) residue.c.found(k);
            if (name == kBetaCarbon) residue.cb.found(k);
            if (name == kAmideHydrogen) residue.amideHydrogen = true;
            if (name == kPdbAmideHydrogen) residue.pdbAmideName = true;
            if (name == kAlphaHydrogen || name == kGlycineAlphaHydrogen || name == kGlycineAlphaHydrogenOld)
                residue.alphaHydrogen = true;
            const NamedSide side = named_side(name);
            if (side == NamedSide::CbSide) ++residue.glycineCbSide;
            if (side == NamedSide::OtherSide) ++residue.glycineOtherSide;
        }
    }

    HydrogenPlan plan;
    std::unordered_set<std::string> withoutAmide, strained, beside;
    const auto at = [&](std::size_t k) { return position(k); };
    for (std::size_t r = 0; r < residues.size(); ++r) {
        const Residue& residue = residues[r];
        const AtomRecord& first = atoms[kept[residue.first].index];
        // Only residues with a row of their own: the chosen chain's, with a
        // residue number of at least 1.
        if (read_int_field(first.resNum, 4) < 1) continue;
        if (selection.chain && first.chain != *selection.chain) continue;
        const std::string_view resName = first.residue_name();
        const bool glycine = is_glycine_name(resName);
        const std::size_t before = plan.sites.size();

        // The amide hydrogen.
        if (!residue.amideHydrogen && !is_proline_name(resName)) {
            const Residue* previous =
                r > 0 && same_chain(atoms[kept[residues[r - 1].first].index], first) ? &residues[r - 1] : nullptr;
            long MissingAmideHydrogens::*why = nullptr;
            if (previous == nullptr) {
                why = &MissingAmideHydrogens::chainStarts;
            } else if (!previous->c.usable() || !residue.n.usable() || !residue.ca.usable()) {
                why = &MissingAmideHydrogens::missingAtoms;
            } else {
                HydrogenSite site{HydrogenKind::Amide,
                                  residue.n.index(),
                                  {previous->c.index(), residue.n.index(), residue.ca.index(), 0},
                                  {0, 0, 0}};
                bool bonded = true;
                if (position) {
                    const Point from[3] = {at(site.from[0]), at(site.from[1]), at(site.from[2])};
                    bonded = peptide_bonded(from[0], from[1]);
                    site.position = place_hydrogen(HydrogenKind::Amide, from);
                }
                if (!bonded) why = &MissingAmideHydrogens::breaks;
                if (bonded || coordinates == HydrogenCoordinates::EveryFrame) {
                    plan.sites.push_back(site);
                    if (residue.pdbAmideName && beside.insert(residue_label(first)).second) ++plan.besidePdbNamed;
                }
            }
            if (why != nullptr && is_amino_acid_name(resName) && withoutAmide.count(residue_label(first)) == 0) {
                ++(plan.withoutAmide.*why);
                note(withoutAmide, plan.firstWithoutAmide, residue_label(first));
            }
        }

        // The alpha hydrogens.
        if (residue.n.usable() && residue.ca.usable() && residue.c.usable()) {
            const std::size_t backbone[3] = {residue.n.index(), residue.ca.index(), residue.c.index()};
            const auto add = [&](HydrogenKind kind, bool withCb) {
                HydrogenSite site{kind, residue.ca.index(), {backbone[0], backbone[1], backbone[2], 0}, {0, 0, 0}};
                if (withCb) site.from[3] = residue.cb.index();
                if (position) {
                    Point from[4];
                    for (int i = 0; i < heavy_atom_count(kind); ++i) from[i] = at(site.from[i]);
                    site.position = place_hydrogen(kind, from);
                }
                plan.sites.push_back(site);
            };
            if (glycine) {
                const int named = residue.glycineCbSide + residue.glycineOtherSide;
                if (named == 0 || (named == 1 && residue.glycineOtherSide == 1))
                    add(HydrogenKind::GlycineCbSide, false);
                if (named == 0 || (named == 1 && residue.glycineCbSide == 1))
                    add(HydrogenKind::GlycineOtherSide, false);
            } else if (!residue.alphaHydrogen) {
                if (residue.cb.usable())
                    add(HydrogenKind::Alpha, true);
                else if (residue.cb.at == 0)
                    add(HydrogenKind::AlphaWithoutCb, false);
            }
        }

        // A residue given hydrogens whose N-CA-C angle is far from
        // tetrahedral: named in a warning.
        if (plan.sites.size() > before && position && residue.n.usable() && residue.ca.usable() && residue.c.usable()) {
            const double angle = backbone_angle(at(residue.n.index()), at(residue.ca.index()), at(residue.c.index()));
            if (!(angle >= kTetrahedralLow && angle <= kTetrahedralHigh)) {
                const std::string label = residue_label(first);
                if (strained.count(label) == 0) {
                    char degrees[32];
                    std::snprintf(degrees, sizeof degrees, " (%.1f)", angle);
                    if (strained.size() < kShown)
                        plan.firstStrained += (strained.empty() ? "" : ", ") + label + degrees;
                    if (strained.size() == kShown) plan.firstStrained += ", ...";
                    strained.insert(label);
                }
            }
        }
    }
    plan.strained = static_cast<long>(strained.size());

    // In the order of the anchors (a residue's amide hydrogen may follow
    // its N after its alpha hydrogens' CA in the records).
    std::stable_sort(plan.sites.begin(), plan.sites.end(),
                     [](const HydrogenSite& a, const HydrogenSite& b) { return a.anchor < b.anchor; });
    return plan;
}

}  // namespace quelvar::input
