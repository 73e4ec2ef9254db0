#include "input/selection.h"

#include <algorithm>
#include <array>

namespace quelvar {

bool Selection::any() const
{
    return model.has_value() || chain.has_value() || segment.has_value() || proteinOnly ||
           hydrogenNames != HydrogenNames::Classic || addHydrogens;
}

namespace {

std::string_view trimmed(std::string_view name)
{
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

// The one list of protein residue names: the program's --protein-only, the
// Python module's protein_only and the warnings about residues that are
// not amino acids all ask is_protein_residue_name. A name added here is
// added everywhere (and to the README's and the manual page's lists, which
// a test holds to these).

// Three-letter names: the standard 20, then the variants.
constexpr std::array<std::string_view, 61> kThreeLetterNames = {
    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "HIS", "ILE", "LEU", "LYS", "MET", "PHE", "PRO", "SER",
    "THR", "TRP", "TYR", "VAL",
    // histidine: CHARMM (delta, epsilon, doubly protonated), AMBER
    "HSD", "HSE", "HSP", "HID", "HIE", "HIP",
    // cysteine: disulfide, deprotonated, neutral (old AMBER)
    "CYX", "CYM", "CYN",
    // protonated aspartate and glutamate, neutral lysine and arginine
    "ASH", "GLH", "LYN", "LSN", "LYP", "ARN",
    // modified amino acids: selenomethionine, phosphoserine, -threonine,
    // -tyrosine, hydroxyproline
    "MSE", "SEP", "TPO", "PTR", "HYP",
    // and those the PDB holds most often inside chains besides: methionine
    // sulfoxide and N-formylmethionine; oxidised and modified cysteines
    // (S-hydroxy-, sulfinic and sulfonic acid, S-(2-hydroxyethyl)thio-,
    // S-(dimethylarsenic)-, S-mercapto-); carboxylated, methylated,
    // acetylated lysines and lysine with pyridoxal phosphate; pyroglutamic
    // acid, gamma-carboxyglutamic acid, sulfotyrosine, methylated and
    // phosphorylated histidine
    "SME", "FME", "CSO", "CSD", "OCS", "CME", "CAS", "CSS", "KCX", "MLY", "MLZ", "M3L", "ALY", "LLP", "PCA", "CGU",
    "TYS", "HIC", "NEP",
    // deprotonated tyrosine (AMBER), the "unknown amino acid" of the PDB
    "TYM", "UNK"};

// GROMACS and CHARMM four-letter variants.
constexpr std::array<std::string_view, 12> kFourLetterNames = {"HISD", "HISE", "HISH", "HISA", "HISB", "CYS2",
                                                               "ASPP", "GLUP", "ASPH", "GLUH", "LYSN", "LYSH"};

// Caps: acetyl (ACE), N-methylamide (NME, NMA) and amide (NH2, AMBER's NHE).
constexpr std::array<std::string_view, 5> kCaps = {"ACE", "NME", "NMA", "NH2", "NHE"};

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

std::vector<std::string_view> listed_protein_residue_names()
{
    std::vector<std::string_view> names(kThreeLetterNames.begin(), kThreeLetterNames.end());
    names.insert(names.end(), kFourLetterNames.begin(), kFourLetterNames.end());
    names.insert(names.end(), kCaps.begin(), kCaps.end());
    return names;
}

bool is_glycine_name(std::string_view resName)
{
    const std::string_view name = trimmed(resName);
    return name == "GLY" || name == "NGLY" || name == "CGLY";
}

std::string_view residue_name_in_columns(const char* columns)
{
    const std::string_view three(columns, 3), four(columns, 4);
    if (columns[3] != ' ' && is_protein_residue_name(three) && !is_protein_residue_name(four)) return three;
    return four;
}

}  // namespace quelvar
