#include "input/hydrogen_sites.h"

#include <algorithm>
#include <cstdint>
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

// The four columns of an atom name as one number, to tell the names this
// file looks for apart with one comparison each.
constexpr std::uint32_t name_code(const char* name)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}
constexpr std::uint32_t kNitrogenCode = name_code(kNitrogen);
constexpr std::uint32_t kAlphaCarbonCode = name_code(kAlphaCarbon);
constexpr std::uint32_t kCarbonylCarbonCode = name_code(kCarbonylCarbon);
constexpr std::uint32_t kBetaCarbonCode = name_code(kBetaCarbon);
constexpr std::uint32_t kAmideHydrogenCode = name_code(kAmideHydrogen);
constexpr std::uint32_t kPdbAmideHydrogenCode = name_code(kPdbAmideHydrogen);

// Whether two records belong to one residue (as residue_key tells).
bool same_residue(const AtomRecord& a, const AtomRecord& b)
{
    return same_chain(a, b) && std::memcmp(a.resNum, b.resNum, 4) == 0 && a.icode == b.icode;
}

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
    // The residues in the order of their first records. A residue's
    // records mostly follow each other: the map is asked only where the
    // residue changes.
    std::vector<Residue> residues;
    residues.reserve(kept.size() / 4 + 1);  // untouched room costs nothing; a copy on growth does
    {
        // Residues by one of their records, told apart as residue_key tells
        // them apart, without making the key's text.
        const auto hash = [&](std::size_t index) {
            const AtomRecord& atom = atoms[index];
            std::size_t h = std::hash<std::string>()(atom.chain);
            const auto mix = [&h](std::size_t value) { h = h * 1000003u ^ value; };
            mix(static_cast<std::size_t>(atom.model));
            mix(static_cast<std::size_t>(atom.segment));
            mix(std::hash<std::string_view>()(std::string_view(atom.segid, 4)));
            mix(std::hash<std::string_view>()(std::string_view(atom.resNum, 4)));
            mix(static_cast<unsigned char>(atom.icode));
            return h;
        };
        const auto equal = [&](std::size_t a, std::size_t b) { return same_residue(atoms[a], atoms[b]); };
        std::unordered_map<std::size_t, std::size_t, decltype(hash), decltype(equal)> byKey(16, hash, equal);
        std::size_t current = 0;
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const AtomRecord& atom = atoms[kept[k].index];
            if (k == 0 || !same_residue(atoms[kept[k - 1].index], atom)) {
                const auto [entry, added] = byKey.try_emplace(kept[k].index, residues.size());
                if (added) residues.push_back(Residue{k, {}, {}, {}, {}});
                current = entry->second;
            }
            Residue& residue = residues[current];
            const std::uint32_t name = name_code(kept[k].name);
            if (name == kNitrogenCode) {
                residue.n.found(k);
            } else if (name == kAlphaCarbonCode) {
                residue.ca.found(k);
            } else if (name == kCarbonylCarbonCode) {
                residue.c.found(k);
            } else if (name == kBetaCarbonCode) {
                residue.cb.found(k);
            } else if (name == kAmideHydrogenCode) {
                residue.amideHydrogen = true;
            } else if (name == kPdbAmideHydrogenCode) {
                residue.pdbAmideName = true;
            } else if (kept[k].name[1] == 'H' || kept[k].name[0] == '1' || kept[k].name[0] == '2') {
                const std::string_view text(kept[k].name, 4);
                if (text == kAlphaHydrogen || text == kGlycineAlphaHydrogen || text == kGlycineAlphaHydrogenOld)
                    residue.alphaHydrogen = true;
                const NamedSide side = named_side(text);
                if (side == NamedSide::CbSide) ++residue.glycineCbSide;
                if (side == NamedSide::OtherSide) ++residue.glycineOtherSide;
            }
        }
    }

    HydrogenPlan plan;
    plan.sites.reserve(3 * residues.size());
    std::unordered_set<std::string> withoutAmide, strained, beside;
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    Point previousC{};
    std::size_t previousCRead = kNone;  // the residue whose C previousC holds
    for (std::size_t r = 0; r < residues.size(); ++r) {
        const Residue& residue = residues[r];
        const AtomRecord& first = atoms[kept[residue.first].index];
        // Only residues with a row of their own: the chosen chain's, with a
        // residue number of at least 1.
        if (read_int_field(first.resNum, 4) < 1) continue;
        if (selection.chain && first.chain != *selection.chain) continue;
        const std::string_view resName = first.residue_name();
        const bool glycine = is_glycine_name(resName);
        const bool backbone = residue.n.usable() && residue.ca.usable() && residue.c.usable();
        const std::size_t before = plan.sites.size();
        // The coordinates of the residue's N, CA, C and CB, each read once
        // (C also for the next residue's amide hydrogen).
        Point n{}, ca{}, c{}, cb{};
        if (position) {
            if (residue.n.usable()) n = position(residue.n.index());
            if (residue.ca.usable()) ca = position(residue.ca.index());
            if (residue.c.usable()) c = position(residue.c.index());
            if (residue.cb.usable()) cb = position(residue.cb.index());
        }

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
                    const Point from[3] = {r > 0 && previousCRead == r - 1 ? previousC : position(previous->c.index()),
                                           n, ca};
                    bonded = peptide_bonded(from[0], from[1]);
                    site.position = place_hydrogen(HydrogenKind::Amide, from);
                }
                if (!bonded) why = &MissingAmideHydrogens::breaks;
                if (bonded || coordinates == HydrogenCoordinates::EveryFrame) {
                    plan.sites.push_back(site);
                    if (residue.pdbAmideName && beside.insert(residue_label(first)).second) ++plan.besidePdbNamed;
                }
            }
            if (why != nullptr && is_amino_acid_name(resName)) {
                const std::string label = residue_label(first);
                if (withoutAmide.count(label) == 0) {
                    ++(plan.withoutAmide.*why);
                    note(withoutAmide, plan.firstWithoutAmide, label);
                }
            }
        }

        // The alpha hydrogens.
        if (backbone) {
            const auto add = [&](HydrogenKind kind) {
                HydrogenSite site{
                    kind, residue.ca.index(), {residue.n.index(), residue.ca.index(), residue.c.index(), 0}, {0, 0, 0}};
                if (kind == HydrogenKind::Alpha) site.from[3] = residue.cb.index();
                if (position) {
                    const Point from[4] = {n, ca, c, cb};
                    site.position = place_hydrogen(kind, from);
                }
                plan.sites.push_back(site);
            };
            if (glycine) {
                const int named = residue.glycineCbSide + residue.glycineOtherSide;
                if (named == 0 || (named == 1 && residue.glycineOtherSide == 1)) add(HydrogenKind::GlycineCbSide);
                if (named == 0 || (named == 1 && residue.glycineCbSide == 1)) add(HydrogenKind::GlycineOtherSide);
            } else if (!residue.alphaHydrogen) {
                if (residue.cb.usable())
                    add(HydrogenKind::Alpha);
                else if (residue.cb.at == 0)
                    add(HydrogenKind::AlphaWithoutCb);
            }
        }

        // A residue given hydrogens whose N-CA-C angle is far from
        // tetrahedral: named in a warning.
        if (plan.sites.size() > before && position && backbone) {
            const double angle = backbone_angle(n, ca, c);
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
        previousC = c;
        previousCRead = residue.c.usable() && position ? r : kNone;
    }
    plan.strained = static_cast<long>(strained.size());

    // In the order of the anchors (a residue's amide hydrogen may follow
    // its N after its alpha hydrogens' CA in the records).
    const auto byAnchor = [](const HydrogenSite& a, const HydrogenSite& b) { return a.anchor < b.anchor; };
    if (!std::is_sorted(plan.sites.begin(), plan.sites.end(), byAnchor))
        std::stable_sort(plan.sites.begin(), plan.sites.end(), byAnchor);
    return plan;
}

}  // namespace quelvar::input
