#include "input/structure_records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <unordered_set>

#include "input/atom_records.h"
#include "input/glycine_sides.h"
#include "input/modified_residues.h"
#include "pdb/atom_names.h"
#include "pdb/pdb_fields.h"
#include "support/failure.h"
#include "support/messages.h"

namespace quelvar {

namespace {

using namespace atom_names;

using input::AtomRecord;

[[noreturn]] void fail(const char* path, const std::string& reason, FailureKind kind = FailureKind::Input)
{
    quelvar::fail(kind, messages::kErrorLine, path, reason.c_str());
}

// "1-10", or "1, 3, 7-9": runs of consecutive numbers joined.
std::string model_list(const std::vector<int>& models)
{
    std::string list;
    for (std::size_t i = 0; i < models.size();) {
        std::size_t j = i;
        while (j + 1 < models.size() && models[j + 1] == models[j] + 1) ++j;
        if (!list.empty()) list += ", ";
        list += std::to_string(models[i]);
        if (j > i) {
            list += '-';
            list += std::to_string(models[j]);
        }
        i = j + 1;
    }
    return list;
}

std::string chain_list(const std::vector<std::string>& chains)
{
    std::string list;
    for (const std::string& chain : chains) {
        if (!list.empty()) list += ", ";
        list += messages::format(messages::kChainShown, chain.c_str());
    }
    return list;
}

std::string shown_chain(const std::string& chain) { return messages::format(messages::kChainShown, chain.c_str()); }

// The residue an atom belongs to: its alternate locations are chosen
// together, and a glycine's atoms are found together.
std::string residue_key(const AtomRecord& atom)
{
    std::string key = std::to_string(atom.model) + '/' + std::to_string(atom.segment) + '/' + atom.chain + '/';
    key.append(atom.segid, 4);
    key.append(atom.resNum, 4);
    key += atom.icode;
    return key;
}

// A record kept by the selection, with the name it is written under.
struct KeptAtom {
    std::size_t index;  // in the file's atoms
    char name[4];
};

// The coordinates of atom index, from positions where given, otherwise
// read from the record's columns as the reading passes read them.
input::Point position_of(const std::vector<AtomRecord>& atoms, std::size_t index, const float* positions)
{
    if (positions != nullptr) return {positions[3 * index], positions[3 * index + 1], positions[3 * index + 2]};
    const char* coords = atoms[index].coords;
    return {read_coordinate_field(coords, 8), read_coordinate_field(coords + 8, 8),
            read_coordinate_field(coords + 16, 8)};
}

// "A47", or "47B" in a blank chain: how a glycine is shown in the warning.
std::string residue_label(const AtomRecord& atom)
{
    std::string label = atom.chain == " " ? std::string() : atom.chain;
    std::string_view number(atom.resNum, 4);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    label += number;
    if (atom.icode != ' ') label += atom.icode;
    return label;
}

// Glycine's alpha hydrogens named by their sides (glycine_sides.h), among
// the kept records; counts the glycines whose names say otherwise.
void name_glycine_alpha_hydrogens(const std::vector<AtomRecord>& atoms, std::vector<KeptAtom>& kept,
                                  const float* positions, SelectedStructure& result)
{
    struct Glycine {
        std::size_t n = 0, ca = 0, c = 0;  // positions in kept, plus one; 0: absent
        bool repeated = false;             // a backbone atom found twice
        std::vector<std::size_t> hydrogens;
    };
    std::unordered_map<std::string, std::size_t> byResidue;
    std::vector<Glycine> glycines;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const AtomRecord& atom = atoms[kept[k].index];
        if (!is_glycine_name(atom.residue_name())) continue;
        const std::string_view name(kept[k].name, 4);
        const bool hydrogen = input::is_glycine_alpha_hydrogen(name);
        if (!hydrogen && name != kNitrogen && name != kAlphaCarbon && name != kCarbonylCarbon) continue;
        const std::size_t g = byResidue.try_emplace(residue_key(atom), glycines.size()).first->second;
        if (g == glycines.size()) glycines.emplace_back();
        Glycine& glycine = glycines[g];
        if (hydrogen) {
            glycine.hydrogens.push_back(k);
            continue;
        }
        std::size_t* const backbone = name == kNitrogen ? &glycine.n : name == kAlphaCarbon ? &glycine.ca : &glycine.c;
        if (*backbone != 0) glycine.repeated = true;
        *backbone = k + 1;
    }

    std::unordered_set<std::string> against;  // labels of the glycines named against their positions
    std::string& shown = result.firstGlycinesNamedAgainstPositions;
    constexpr std::size_t kShown = 3;
    for (const Glycine& glycine : glycines) {
        int cbSide = -1;
        if (glycine.n && glycine.ca && glycine.c && !glycine.repeated && glycine.hydrogens.size() == 2) {
            const auto at = [&](std::size_t k) { return position_of(atoms, kept[k].index, positions); };
            cbSide = input::cb_side_hydrogen(at(glycine.n - 1), at(glycine.ca - 1), at(glycine.c - 1),
                                             at(glycine.hydrogens[0]), at(glycine.hydrogens[1]));
        }
        if (cbSide < 0) {
            for (const std::size_t k : glycine.hydrogens)
                std::memmove(kept[k].name, input::name_without_positions({kept[k].name, 4}).data(), 4);
            continue;
        }
        KeptAtom& onCbSide = kept[glycine.hydrogens[static_cast<std::size_t>(cbSide)]];
        KeptAtom& onOtherSide = kept[glycine.hydrogens[static_cast<std::size_t>(1 - cbSide)]];
        if (input::named_side({onCbSide.name, 4}) != input::NamedSide::CbSide ||
            input::named_side({onOtherSide.name, 4}) != input::NamedSide::OtherSide) {
            const std::string label = residue_label(atoms[onCbSide.index]);
            if (against.insert(label).second) {
                if (against.size() <= kShown) shown += (shown.empty() ? "" : ", ") + label;
                if (against.size() == kShown + 1) shown += ", ...";
            }
        }
        std::memcpy(onCbSide.name, input::kCbSideName, 4);
        std::memcpy(onOtherSide.name, input::kOtherSideName, 4);
    }
    result.glycinesNamedAgainstPositions = static_cast<long>(against.size());
}

// Why --protein-only left nothing: how many records it removed, of which
// residues (the first few names).
std::string nothing_left(long removed, const std::vector<std::string>& names, bool moreNames,
                         const Selection& selection)
{
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : " ") + name;
    if (moreNames) list += " ...";
    const std::string model = selection.model ? messages::format(messages::kNothingLeftOfModel, *selection.model) : "";
    return messages::format(messages::kNothingLeft, removed, model.c_str(), list.c_str());
}

// The segment asked for, without the blanks around it (as segmentId holds
// the file's).
std::string wanted_segment(std::string_view segment)
{
    while (!segment.empty() && segment.front() == ' ') segment.remove_prefix(1);
    while (!segment.empty() && segment.back() == ' ') segment.remove_suffix(1);
    return std::string(segment);
}

void check_selection(const std::vector<AtomRecord>& atoms, const Selection& selection, const char* path,
                     std::vector<int>& models)
{
    // The models in the order they first come; a hash set keeps this linear
    // for files of a million models.
    std::unordered_set<int> seen;
    for (const AtomRecord& atom : atoms)
        if ((models.empty() || models.back() != atom.model) && seen.insert(atom.model).second)
            models.push_back(atom.model);

    if (selection.model && seen.count(*selection.model) == 0) {
        const int wanted = *selection.model;
        if (models.empty()) fail(path, messages::format(messages::kNoModelNoAtoms, wanted));
        const std::string list = model_list(models);
        fail(path, messages::format(models.size() == 1 ? messages::kNoModelOnlyOne : messages::kNoModel, wanted,
                                    list.c_str()));
    }

    // A chain or segment that is not there: the ones that are.
    const auto check = [&](const std::string& wanted, const std::string AtomRecord::*field, const char* noAtoms,
                           const char* inModel, const char* inFile) {
        std::vector<std::string> present;
        for (const AtomRecord& atom : atoms) {
            if (selection.model && atom.model != *selection.model) continue;
            if (atom.*field == wanted) return;
            if (std::find(present.begin(), present.end(), atom.*field) == present.end()) present.push_back(atom.*field);
        }
        const std::string shown = shown_chain(wanted);
        if (present.empty()) fail(path, messages::format(noAtoms, shown.c_str()));
        const std::string list = chain_list(present);
        if (selection.model) fail(path, messages::format(inModel, shown.c_str(), *selection.model, list.c_str()));
        fail(path, messages::format(inFile, shown.c_str(), list.c_str()));
    };
    if (selection.chain)
        check(*selection.chain, &AtomRecord::chain, messages::kNoChainNoAtoms, messages::kNoChainInModel,
              messages::kNoChain);
    if (selection.segment)
        check(wanted_segment(*selection.segment), &AtomRecord::segmentId, messages::kNoSegmentNoAtoms,
              messages::kNoSegmentInModel, messages::kNoSegment);
}

}  // namespace

std::string read_structure_text(const Source& source)
{
    const std::unique_ptr<PdbInput> input = source.open();
    if (input == nullptr)
        fail(source.name().c_str(), messages::format(messages::kCannotOpen, std::strerror(errno)), FailureKind::File);
    std::string text;
    std::size_t used = 0;
    for (;;) {
        if (text.size() - used < (std::size_t{1} << 16)) text.resize(std::max<std::size_t>(2 * text.size(), 1 << 20));
        const std::size_t got = input->read(text.data() + used, text.size() - used);
        if (got == 0) break;
        used += got;
    }
    text.resize(used);
    return text;
}

SelectedStructure select_structure_text(std::string_view text, InputFormat format, const char* path,
                                        const Selection& selection, const float* positions)
{
    std::vector<AtomRecord> atoms;
    SelectedStructure result;
    if (format == InputFormat::Mmcif)
        input::parse_mmcif_atoms(text, path, atoms, &result.groups);
    else
        input::parse_pdb_atoms(text, path, atoms);
    // HETATM records: the amino acids bonded into a chain are read as ATOM
    // records, the others not at all.
    result.aminoAcidsFromHetatm = input::keep_bonded_amino_acids(atoms);

    std::vector<int> models;
    check_selection(atoms, selection, path, models);
    result.modelCount = static_cast<long>(models.size());

    // The records kept, under the names they are read by.
    std::vector<KeptAtom> kept;
    kept.reserve(atoms.size());
    std::unordered_map<std::string, char> firstAlternateLocation;  // by residue
    long removedByProteinOnly = 0;
    std::vector<std::string> removedNames;
    bool moreRemovedNames = false;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const AtomRecord& atom = atoms[i];
        if (selection.model && atom.model != *selection.model) continue;
        if (atom.altloc != ' ') {
            const char first = firstAlternateLocation.try_emplace(residue_key(atom), atom.altloc).first->second;
            if (atom.altloc != first) {
                ++result.alternateLocationsLeftOut;
                continue;
            }
        }
        if (selection.proteinOnly && !is_protein_residue_name(atom.residue_name())) {
            ++removedByProteinOnly;
            std::string_view name = atom.residue_name();
            while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
            while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
            if (std::find(removedNames.begin(), removedNames.end(), name) == removedNames.end()) {
                if (removedNames.size() < 6)
                    removedNames.emplace_back(name);
                else
                    moreRemovedNames = true;
            }
            continue;
        }
        KeptAtom& keep = kept.emplace_back();
        keep.index = i;
        std::memcpy(keep.name, atom.name, 4);
        if (input::realign_atom_name(atom.name, atom.residue_name(), atom.element, keep.name)) ++result.namesRealigned;
        if (selection.hydrogenNames == HydrogenNames::Pdb && std::memcmp(keep.name, kPdbAmideHydrogen, 4) == 0)
            std::memcpy(keep.name, kAmideHydrogen, 4);
    }
    name_glycine_alpha_hydrogens(atoms, kept, positions, result);
    if (kept.empty() && removedByProteinOnly > 0)
        result.nothingLeft = nothing_left(removedByProteinOnly, removedNames, moreRemovedNames, selection);

    result.records.reserve(kept.size() * 81);
    result.residueStarts.reserve(kept.size());
    std::size_t lines = 0;
    int lastModel = 0;
    const std::string segment = selection.segment ? wanted_segment(*selection.segment) : std::string();
    for (const KeptAtom& keep : kept) {
        const AtomRecord& atom = atoms[keep.index];
        result.residueStarts.push_back(lines == 0 || !input::same_residue(atoms[kept[lines - 1].index], atom));
        char line[81];
        std::memset(line, ' ', 80);
        line[80] = '\n';
        std::memcpy(line, "ATOM  ", 6);
        std::memcpy(line + 6, atom.serial, 5);
        std::memcpy(line + 12, keep.name, 4);
        std::memcpy(line + 17, atom.residue, 5);
        if ((selection.chain && atom.chain != *selection.chain) || (selection.segment && atom.segmentId != segment))
            std::memcpy(line + 22, "   0", 4);
        else
            std::memcpy(line + 22, atom.resNum, 4);
        line[26] = atom.icode;
        std::memcpy(line + 30, atom.coords, 24);
        std::memcpy(line + 54, atom.occupancyB, 12);
        std::memcpy(line + 76, atom.element, 2);

        if (lines == 0 || atom.model != lastModel) result.modelStarts.push_back(lines);
        lastModel = atom.model;
        result.records.append(line, 81);
        ++lines;
    }
    return result;
}

SelectedStructure select_structure(const Source& source, const Selection& selection)
{
    const std::string text = read_structure_text(source);
    SelectedStructure selected =
        select_structure_text(text, detect_input_format(text), source.name().c_str(), selection);
    if (!selected.nothingLeft.empty()) fail(source.name().c_str(), selected.nothingLeft);
    return selected;
}

std::string selected_records(const Source& source, const Selection& selection)
{
    return select_structure(source, selection).records;
}

}  // namespace quelvar
