#pragma once
// Every text the input layer prints or returns, in one place. printf
// formats; errors are printed as kErrorLine with the path and the reason,
// warnings are returned without their "WARNING> PATH: " prefix.

namespace quelvar::input_messages {

// A failure of the input layer: the path, then one of the reasons below.
inline constexpr char kErrorLine[] = "ERROR> %s: %s\n";

// Reasons of failures.
inline constexpr char kCannotOpen[] = "cannot be opened: %s";  // the system's reason
inline constexpr char kNoModel[] = "no model %d in the file; its models are %s";
inline constexpr char kNoModelOnlyOne[] = "no model %d in the file; its only model is %s";
inline constexpr char kNoModelNoAtoms[] = "no model %d in the file; it has no ATOM records";
inline constexpr char kNoChain[] = "no chain %s in the file; its chains are %s";
inline constexpr char kNoChainInModel[] = "no chain %s in model %d; its chains are %s";
inline constexpr char kNoChainNoAtoms[] = "no chain %s in the file; it has no ATOM records";
inline constexpr char kMmcifUnreadable[] = "cannot be read as mmCIF: %s";  // gemmi's reason
inline constexpr char kMmcifNotBuilt[] =
    "is an mmCIF file, and this Quelvar was built without gemmi's headers (Debian: gemmi-dev, tao-pegtl-dev)";
inline constexpr char kMmcifNoAtomSite[] = "cannot be read as mmCIF: no _atom_site table with coordinates";
inline constexpr char kSerialTooLarge[] = "atom serial number %lld does not fit in the five columns of a PDB record";
inline constexpr char kResidueNumberTooLarge[] = "residue number %lld does not fit in the four columns of a PDB record";

// How a chain identifier is shown in the lists of the messages: quoted, so
// that a blank one can be seen and typed.
inline constexpr char kChainShown[] = "'%s'";

// Warnings. Each names what is affected and what addresses it.
inline constexpr char kWarnPdbHydrogenNames[] =
    "%ld amide hydrogens are named \" H  \" (the current PDB name) and none \" HN \": theta, 3J-HnHa and the "
    "amide part of S2 are missing or meaningless; read the file with --hydrogen-names pdb";
inline constexpr char kWarnNoAmideHydrogens[] =
    "the protein has no amide hydrogens (\" HN \"): theta, 3J-HnHa and the amide part of S2 are missing or "
    "meaningless; no option helps, add hydrogens to the structure";
inline constexpr char kWarnChainsShareNumbers[] =
    "chains %s share residue numbers: their residues are merged into common rows and torsions may join atoms "
    "of different chains; choose one chain with --chain";
inline constexpr char kWarnProteinNumbersRepeat[] =
    "%ld protein residues of chain %s reuse the residue number of an earlier residue of that chain (segments "
    "numbered anew): their atoms are merged into common rows";
inline constexpr char kWarnSeveralModels[] =
    "the file has %ld models: they were all read and the last one's coordinates were used; choose one with "
    "--model";
inline constexpr char kWarnAfterBareTer[] =
    "%ld ATOM records after the bare TER line at line %ld were not read; a run with a selection option "
    "(--model, --chain, --protein-only, --hydrogen-names) reads them";
inline constexpr char kWarnAltlocsClassic[] =
    "%ld atoms have alternate locations: for the angles the last one listed was used and every one counts as "
    "packing in S2; a run with a selection option keeps only the first one listed";
inline constexpr char kWarnAltlocsSelected[] =
    "%ld atoms of other conformers (alternate locations) were left out: of each residue the conformer listed first was "
    "kept";
inline constexpr char kWarnInsertionCodes[] =
    "%ld residues have insertion codes (the first is %s): each is merged with the residue of the same number "
    "into one row";
inline constexpr char kWarnWideResidueNumbers[] =
    "%ld residues have numbers of five digits that run into column 27 (the first is %s): only columns 23-26 "
    "are the residue number, so they are read as \"%s\" with an insertion code and merged with the residue "
    "of that number";
inline constexpr char kWarnNonProtein[] =
    "%ld residues are not amino acids (%s): their heavy atoms count as packing in S2%s; leave them out with "
    "--protein-only";
inline constexpr char kWarnNonProteinShared[] = ", and %ld of them share a residue number with the protein";
inline constexpr char kWarnMisalignedNames[] =
    "%ld atom names start in column 13 where the PDB puts them in column 14 (the first is \"%s\"): atoms so "
    "named, backbone atoms included, are not found; a run with a selection option realigns them";

}  // namespace quelvar::input_messages
