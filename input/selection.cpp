#include "input/selection.h"

#include <algorithm>
#include <array>

namespace quelvar {

bool Selection::any() const
{
    return model.has_value() || chain.has_value() || proteinOnly || hydrogenNames != HydrogenNames::Classic;
}

namespace {

std::string_view trimmed(std::string_view name)
{
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// Three-letter names: the standard 20, then the variants.
constexpr std::array<std::string_view, 42> kThreeLetterNames = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE", "PRO", "SER",
    "THR", "TRP", "TYR", "VAL",
    // histidine: CHARMM (delta, epsilon, doubly protonated), AMBER
    "HSD", "HSE", "HSP", "HID", "HIE", "HIP",
    // cysteine: disulfide, deprotonated, neutral (old AMBER)
    "CYX", "CYM", "CYN",
    // protonated aspartate and glutamate, neutral lysine and arginine
    "ASH", "GLH", "LYN", "LSN", "LYP", "ARN",
    // selenomethionine, phosphoserine, -threonine, -tyrosine, hydroxyproline
    "MSE", "SEP", "TPO", "PTR", "HYP",
    // deprotonated tyrosine (AMBER), the "unknown amino acid" of the PDB
    "TYM", "UNK"};

// GROMACS and CHARMM four-letter variants.
constexpr std::array<std::string_view, 12> kFourLetterNames = {"HISD", "HISE", "HISH", "HISA", "HISB", "CYS2",
                                                               "ASPP", "GLUP", "ASPH", "GLUH", "LYSN", "LYSH"};

constexpr std::array<std::string_view, 4> kCaps = {"ACE", "NME", "NMA", "NH2"};

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& names, std::string_view name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

bool is_amino_acid_name(std::string_view resName)
{
    const std::string_view name = trimmed(resName);
    if (name.size() == 3) return listed(kThreeLetterNames, name);
    if (name.size() != 4) return false;
    if (listed(kFourLetterNames, name)) return true;
    // AMBER's terminal residues: N or C before the residue's own name
    // (NALA, CLYS, NHIE); UNK has no terminal form.
    return (name[0] == 'N' || name[0] == 'C') && name.substr(1) != "UNK" && listed(kThreeLetterNames, name.substr(1));
}

bool is_protein_residue_name(std::string_view resName)
{
    return is_amino_acid_name(resName) || listed(kCaps, trimmed(resName));
}

}  // namespace quelvar
