#pragma once
// Amino acids written as HETATM records inside a chain.
//
// The PDB writes a modified amino acid (selenomethionine MSE in most crystal
// structures, methionine sulfoxide SME, phosphoserine SEP, ...) as HETATM
// records, also where it sits inside a chain. A reading of ATOM records
// alone leaves a gap there: the residues on both sides lose the torsions
// and the S2 terms that reach over it. A selected reading therefore reads
// such a residue like an ATOM residue, when it is bonded into the chain: its
// C within kPeptideBondLimit of the N of an amino acid after it, or its N of
// the C of an amino acid before it (neighbours in file order, in one model).
// Every other HETATM record (water, ions, ligands, free amino acids) is left
// out, as before.

#include <vector>

#include "input/atom_records.h"

namespace quelvar::input {

// Leaves out of atoms every HETATM record but those of amino acids
// (is_amino_acid_name) bonded into a chain, which become ATOM records.
// positions, where given, hold the atoms' coordinates (atom.input indexes
// them) in place of their records' columns. Returns how many residues were
// kept so.
long keep_bonded_amino_acids(std::vector<AtomRecord>& atoms, const float* positions = nullptr);

// Whether a and b are records of one residue of the file: the same model,
// chain (and the TER lines before it), segment, residue number, insertion
// code and record type.
bool same_residue(const AtomRecord& a, const AtomRecord& b);

}  // namespace quelvar::input
