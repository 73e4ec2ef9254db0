#pragma once
// What a run takes from a structure file beyond the classic reading: one
// model, one chain, the protein alone, and the naming of the hydrogens.

#include <optional>
#include <string>
#include <string_view>

namespace quelvar {

// The naming of the amide and glycine alpha hydrogens in the input.
//   Classic: the program's own names, " HN " and " HA1" / " HA2" (also
//            "1HA "), taken as they stand.
//   Pdb:     the current PDB (IUPAC) names, " H  " and " HA2" / " HA3",
//            renamed to the program's own on reading.
enum class HydrogenNames { Classic, Pdb };

struct Selection {
    std::optional<int> model;          // only the atoms of MODEL model (mmCIF: pdbx_PDB_model_num)
    std::optional<std::string> chain;  // rows only for this chain; the other chains' atoms get residue number 0
    bool proteinOnly = false;          // only residues with amino-acid names
    HydrogenNames hydrogenNames = HydrogenNames::Classic;

    // Whether anything differs from the classic reading.
    bool any() const;
};

// One of the 20 standard amino acids or a common variant of one: histidine
// tautomers and protonation states (HSD HSE HSP, HID HIE HIP, HISD HISE
// HISH HISA HISB), cysteine in disulfides or deprotonated (CYX CYM CYN
// CYS2), protonated acids (ASH GLH ASPP GLUP ASPH GLUH), neutral or charged
// lysine and arginine (LYN LSN LYP LYSN LYSH ARN), selenomethionine (MSE),
// the phosphorylated SEP TPO PTR and hydroxyproline HYP, and the
// four-letter terminal names of the force fields that write them (NALA,
// CGLY, NHIE, ...). Leading and trailing blanks are ignored; names are
// upper case as in the PDB.
bool is_amino_acid_name(std::string_view resName);

// A residue of a protein chain: an amino acid, or one of the caps that
// simulation setups put on the chain ends (ACE, NME, NMA, NH2), which carry
// the peptide bonds of the terminal residues. --protein-only keeps exactly
// these residues.
bool is_protein_residue_name(std::string_view resName);

}  // namespace quelvar
