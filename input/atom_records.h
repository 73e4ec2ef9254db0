#pragma once
// The atom records of a structure file before selection, with the fields
// the selected records are written from. Used inside the input layer.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "input/selection.h"

namespace quelvar::input {

// One ATOM record. The character fields hold the columns of the PDB record
// that will be written; for a PDB file they are the file's own columns.
struct AtomRecord {
    bool hetatm = false;    // a HETATM record (in mmCIF: group_PDB, or told by the entity type)
    std::size_t input = 0;  // the record's place among the file's records, from 0 (the index of its position)
    int model = 1;          // number of the MODEL the atom belongs to; 1 without MODEL records
    int segment = 0;        // chains ended by a TER line before the atom (a TER line inside a residue ends none)
    std::string chain;      // chain identifier; a blank PDB chain column is " "
    char altloc = ' ';
    char icode = ' ';
    char serial[5];                        // columns 7-11
    char name[4];                          // columns 13-16
    char residue[5];                       // columns 18-22: residue name (up to four letters) and chain column
    char resNum[4];                        // columns 23-26
    char coords[24];                       // columns 31-54
    char occupancyB[12];                   // columns 55-66
    char element[2];                       // columns 77-78
    char segid[4] = {' ', ' ', ' ', ' '};  // columns 73-76 (mmCIF: label_asym_id's first four); not written
    // The segment identifier without blanks: columns 73-76, or mmCIF's
    // label_asym_id, whatever its length.
    std::string segmentId;

    // The residue name: columns 18-20, with column 21 where it belongs to
    // the name (residue_name_in_columns).
    std::string_view residue_name() const { return residue_name_in_columns(residue); }
};

// A record kept by the selection, with the name it is written under.
struct KeptAtom {
    std::size_t index;  // in the file's atoms
    char name[4];
};

// The residue an atom belongs to: its alternate locations are chosen
// together, and a residue's atoms are found together.
std::string residue_key(const AtomRecord& atom);

// Whether two atoms belong to one chain: the same model, chain, segment
// identifier and chain ended by TER lines.
bool same_chain(const AtomRecord& a, const AtomRecord& b);

// "A47", or "47B" in a blank chain: how a residue is shown in warnings.
std::string residue_label(const AtomRecord& atom);

// The ATOM and HETATM records of PDB text, in file order. Every model is
// read and TER lines do not end the reading. A MODEL number beyond the
// range of model numbers fails with a message naming path.
void parse_pdb_atoms(std::string_view text, const char* path, std::vector<AtomRecord>& atoms);

// How the rows of an mmCIF _atom_site table without group_PDB were told
// apart: by the type of their entity (label_entity_id in _entity.type),
// polymer rows as ATOM, water and non-polymer rows as HETATM, and rows
// whose entity has no type as ATOM (as every row was read before).
struct RecordGroups {
    bool inferred = false;  // the table has no group_PDB column
    long polymer = 0;
    long other = 0;
    long untyped = 0;
};

// The rows of the _atom_site table of mmCIF text, in file order, ATOM and
// HETATM. A text that gemmi cannot parse, or without the table, ends the
// run with a message naming path. groups, where given, receives how a
// table without group_PDB was told apart.
void parse_mmcif_atoms(std::string_view text, const char* path, std::vector<AtomRecord>& atoms,
                       RecordGroups* groups = nullptr);

// The four columns of an atom name as the PDB places it: a name of four
// characters fills columns 13-16; a shorter one starts in column 14 when its
// element has one letter, and in column 13 when the element has two letters
// and the name starts with them ("FE", "CLA"), or when the name starts with
// a digit (the old hydrogen names "1HA", "2HB").
void place_atom_name(std::string_view name, std::string_view element, char out[4]);

// A PDB name field that starts in column 13 where the PDB would start it in
// column 14: a name of one to three characters, starting with a letter,
// whose element has that one letter. The element is columns 77-78; without
// them, the name of an atom of a protein residue starts with its element
// letter (C, N, O, S, H), except selenomethionine's "SE". On true, out holds
// the name moved one column to the right (" N  " for "N   ").
bool realign_atom_name(const char name[4], std::string_view resName, const char element[2], char out[4]);

// Hybrid-36 text of value in width columns: decimal up to 10^width - 1,
// then A000.. and a000.. as the PDB writes serials past 99,999 and residue
// numbers past 9,999. False when the value does not fit.
bool format_hybrid36(long long value, int width, char* out);

}  // namespace quelvar::input
