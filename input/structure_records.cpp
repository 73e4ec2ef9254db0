#include "input/structure_records.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "input/atom_records.h"
#include "support/failure.h"
#include "support/messages.h"

namespace quelvar {

namespace {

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

// The residue an alternate location belongs to.
std::string residue_key(const AtomRecord& atom)
{
    std::string key = std::to_string(atom.model) + '/' + std::to_string(atom.segment) + '/' + atom.chain + '/';
    key.append(atom.resNum, 4);
    key += atom.icode;
    return key;
}

void rename_pdb_hydrogen(char name[4])
{
    if (std::memcmp(name, " H  ", 4) == 0)
        std::memcpy(name, " HN ", 4);
    else if (std::memcmp(name, " HA2", 4) == 0)
        std::memcpy(name, " HA1", 4);
    else if (std::memcmp(name, " HA3", 4) == 0)
        std::memcpy(name, " HA2", 4);
}

void check_selection(const std::vector<AtomRecord>& atoms, const Selection& selection, const char* path,
                     std::vector<int>& models)
{
    for (const AtomRecord& atom : atoms)
        if ((models.empty() || models.back() != atom.model) &&
            std::find(models.begin(), models.end(), atom.model) == models.end())
            models.push_back(atom.model);

    if (selection.model && std::find(models.begin(), models.end(), *selection.model) == models.end()) {
        const int wanted = *selection.model;
        if (models.empty()) fail(path, messages::format(messages::kNoModelNoAtoms, wanted));
        const std::string list = model_list(models);
        fail(path, messages::format(models.size() == 1 ? messages::kNoModelOnlyOne : messages::kNoModel, wanted,
                                    list.c_str()));
    }

    if (!selection.chain) return;
    std::vector<std::string> chains;
    for (const AtomRecord& atom : atoms) {
        if (selection.model && atom.model != *selection.model) continue;
        if (atom.chain == *selection.chain) return;
        if (std::find(chains.begin(), chains.end(), atom.chain) == chains.end()) chains.push_back(atom.chain);
    }
    const std::string wanted = shown_chain(*selection.chain);
    if (chains.empty()) fail(path, messages::format(messages::kNoChainNoAtoms, wanted.c_str()));
    const std::string list = chain_list(chains);
    if (selection.model)
        fail(path, messages::format(messages::kNoChainInModel, wanted.c_str(), *selection.model, list.c_str()));
    fail(path, messages::format(messages::kNoChain, wanted.c_str(), list.c_str()));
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
                                        const Selection& selection)
{
    std::vector<AtomRecord> atoms;
    if (format == InputFormat::Mmcif)
        input::parse_mmcif_atoms(text, path, atoms);
    else
        input::parse_pdb_atoms(text, atoms);

    SelectedStructure result;
    std::vector<int> models;
    check_selection(atoms, selection, path, models);
    result.modelCount = static_cast<long>(models.size());

    std::unordered_map<std::string, char> firstAlternateLocation;  // by residue
    result.records.reserve(atoms.size() * 81);
    std::size_t lines = 0;
    bool anyWritten = false;
    int lastModel = 0;
    for (const AtomRecord& atom : atoms) {
        if (selection.model && atom.model != *selection.model) continue;
        if (atom.altloc != ' ') {
            const char first = firstAlternateLocation.try_emplace(residue_key(atom), atom.altloc).first->second;
            if (atom.altloc != first) {
                ++result.alternateLocationsLeftOut;
                continue;
            }
        }
        if (selection.proteinOnly && !is_protein_residue_name(atom.residue_name())) continue;

        char line[81];
        std::memset(line, ' ', 80);
        line[80] = '\n';
        std::memcpy(line, "ATOM  ", 6);
        std::memcpy(line + 6, atom.serial, 5);
        std::memcpy(line + 12, atom.name, 4);
        if (input::realign_atom_name(atom.name, atom.residue_name(), atom.element, line + 12)) ++result.namesRealigned;
        if (selection.hydrogenNames == HydrogenNames::Pdb) rename_pdb_hydrogen(line + 12);
        std::memcpy(line + 17, atom.residue, 5);
        if (selection.chain && atom.chain != *selection.chain)
            std::memcpy(line + 22, "   0", 4);
        else
            std::memcpy(line + 22, atom.resNum, 4);
        line[26] = atom.icode;
        std::memcpy(line + 30, atom.coords, 24);
        std::memcpy(line + 54, atom.occupancyB, 12);
        std::memcpy(line + 76, atom.element, 2);

        if (!anyWritten || atom.model != lastModel) result.modelStarts.push_back(lines);
        anyWritten = true;
        lastModel = atom.model;
        result.records.append(line, 81);
        ++lines;
    }
    return result;
}

SelectedStructure select_structure(const Source& source, const Selection& selection)
{
    const std::string text = read_structure_text(source);
    return select_structure_text(text, detect_input_format(text), source.name().c_str(), selection);
}

std::string selected_records(const Source& source, const Selection& selection)
{
    return select_structure(source, selection).records;
}

}  // namespace quelvar
