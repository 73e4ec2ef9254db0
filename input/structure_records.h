#pragma once
// The input layer: a structure file and a selection turned into the ATOM
// records that the reading passes read.
//
// The records are PDB ATOM lines of 80 columns and a line feed: serial
// (7-11), atom name (13-16), alternate location blank (17), residue name
// (18-20, a four-letter one 18-21), chain (22), residue number (23-26),
// insertion code (27), x y z (31-54), occupancy and temperature factor
// (55-66) and element (77-78). Serials and residue numbers are those of the
// file, in hybrid-36 past 99,999 and 9,999.
//
// Every ATOM record of the file is read, and the HETATM records of amino
// acids bonded into a chain (modified_residues.h), as ATOM records; other
// HETATM records never. A TER line of any
// kind ends a chain, not the file (one between two records of the same
// residue ends nothing), and END or ENDMDL end nothing. A file without
// MODEL records is model 1. A residue is the atoms of one model, chain
// (one that a TER line ended counts apart from the next), segment
// identifier (columns 73-76), residue number and insertion code, wherever
// its records stand. Then:
//   - of an atom with alternate locations only one conformer is kept: in
//     each residue the alternate location listed first, with the atoms
//     that have none. This keeps whole conformers, also where a residue
//     number holds two residue types in different conformers (PRO in A,
//     SER in B: PRO is kept);
//   - --model N keeps model N only; without it every model is written in
//     file order, so that, as in a classic run of the file, the atoms of a
//     later model take the serials of an earlier one;
//   - --chain ID keeps every atom, the other chains' with residue number 0:
//     they are contact partners with no row of their own; --segment ID the
//     same for the segment (columns 73-76, mmCIF label_asym_id);
//   - --protein-only keeps the residues whose name is_protein_residue_name
//     (the name as residue_name_in_columns reads it);
//   - atom names that a writer put in column 13 where the PDB puts them in
//     column 14 ("N   ", "CA  ", "HN  " as an old CHARMM writer left-
//     justifies every name) are moved one column to the right when their
//     element is known to have that one letter (realign_atom_name); other
//     names are kept as written;
//   - glycine's two alpha hydrogens are named by their positions, in the
//     conformer kept: the one on the side where L-amino acids carry CB
//     " HA1", the other " HA2" (glycine_sides.h). Without the positions to
//     decide by (N, CA or C missing, not exactly two alpha hydrogens, or
//     coordinates that do not tell), the names decide: the current PDB's
//     " HA3", on the CB side, is " HA1", the others keep their names
//     (name_without_positions);
//   - --hydrogen-names pdb renames the amide hydrogen " H  " to " HN ", in
//     every residue.
// For a PDB file, every other column is copied from the file, so that the
// coordinates read from the records are bit for bit those read from the
// file. Its lines are read as lines: a CR before the line feed is dropped,
// and columns past 80 are ignored.
//
// An mmCIF file (see input_format.h) is read with gemmi; its records are
// those of the same structure written in the PDB format: the rows whose
// group_PDB is ATOM (in a table without group_PDB, the rows of polymer
// entities, and those without an entity type), names placed
// in columns 13-16 as the PDB places them (place_atom_name, by
// type_symbol), the author's name, residue, number and chain (the label
// columns where the author's are absent or null), label_alt_id,
// pdbx_PDB_ins_code and pdbx_PDB_model_num. Serials are the ids, each model
// after the first shifted to start where the first starts, as the PDB
// format numbers every model anew. Coordinates with at most three decimals
// are written %8.3f (the same digits); others are copied while they fit
// the eight columns and rounded to three decimals otherwise.
//
// A failure (a model or chain that is not in the file, an mmCIF file that
// cannot be parsed, a selection that leaves no record) throws a Failure
// whose text is one line "ERROR> PATH: reason".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/atom_records.h"
#include "input/hydrogen_sites.h"
#include "input/input_format.h"
#include "input/selection.h"
#include "pdb/source.h"

namespace quelvar {

// The selected records of a file, and what the selection did.
struct SelectedStructure {
    std::string records;
    // Index (in records, counted in lines) of the first record of each
    // model written: models follow each other in the records.
    std::vector<std::size_t> modelStarts;
    long modelCount = 0;                 // models in the file (1 without MODEL records)
    long alternateLocationsLeftOut = 0;  // atoms left out as other conformers
    long namesRealigned = 0;             // atom names moved from column 13 to 14
    // Glycines whose alpha hydrogens' names stand for the other sides than
    // their positions (each residue counted once, whatever the models), and
    // the first few of them ("A47, A75").
    long glycinesNamedAgainstPositions = 0;
    std::string firstGlycinesNamedAgainstPositions;
    // Why the selection left no record, "" when it left some or the file
    // had none to leave: --protein-only removed every record.
    std::string nothingLeft;

    // --add-hydrogens for frames (HydrogenCoordinates::EveryFrame): every
    // hydrogen written, as the line of its record and the lines of the
    // heavy atoms it is placed from (in records, counted in lines; see
    // hydrogen_placement.h for their order).
    struct PlacedHydrogen {
        input::HydrogenKind kind;
        std::size_t line;
        std::size_t from[4];
    };
    std::vector<PlacedHydrogen> placedHydrogens;
    // What the warnings say of the placement (hydrogen_sites.h).
    input::MissingAmideHydrogens withoutAmideHydrogen;
    std::string firstWithoutAmideHydrogen;
    long strainedResidues = 0;
    std::string firstStrainedResidues;
    long amideHydrogensBesidePdbNamed = 0;
    // Per record written: whether it begins a residue of the file (records
    // of other chains, numbered 0, keep their residues apart so).
    std::vector<bool> residueStarts;
    // Residues of amino acids written as HETATM records inside a chain,
    // read as ATOM records (modified_residues.h), in all models.
    long aminoAcidsFromHetatm = 0;
    // How an mmCIF table without group_PDB was told apart.
    input::RecordGroups groups;
};

// Reads the whole source (a file plain or gzip-compressed, also a pipe, or
// a text) and selects. A selection that leaves no record (nothingLeft) is a
// failure.
SelectedStructure select_structure(const Source& source, const Selection& selection);
// The same for text already read; name names it in messages. A selection
// that leaves nothing is the caller's to report (nothingLeft). positions,
// where given, holds x, y, z of every ATOM record of text in file order:
// the coordinates that name glycine's alpha hydrogens, in place of those of
// the records (which a structure given as arrays leaves zero). sites:
// whether --add-hydrogens places hydrogens from these coordinates (their
// records carry them), or writes every site with zero coordinates for the
// frames to place in each frame (the warnings then judge breaks and angles
// from positions, where given).
SelectedStructure select_structure_text(std::string_view text, InputFormat format, const char* name,
                                        const Selection& selection, const float* positions = nullptr,
                                        input::HydrogenCoordinates sites = input::HydrogenCoordinates::Placed);

// The records alone.
std::string selected_records(const Source& source, const Selection& selection);

// The whole text of a source, decompressed; a file that cannot be opened
// fails with a message naming it and the system's reason.
std::string read_structure_text(const Source& source);

}  // namespace quelvar
