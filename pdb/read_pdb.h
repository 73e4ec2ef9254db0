#pragma once
// The three reading passes over a source. Each opens the source anew, reads
// ATOM records until the end of the text or a bare TER line, and closes it.

#include <cstdio>

#include "pdb/source.h"
#include "store/structure_store.h"

namespace quelvar {

// Largest atom serial number (columns 7-11) of the usable ATOM lines, those
// with a serial number of at least 1; 0 when there is none.
int read_maxSerialNum(const Source& source);

// Largest residue number (columns 23-26) of the usable ATOM lines; 0 when
// there is none.
int read_maxResNum(const Source& source);

// Throws a one-line Failure naming the source when the sizes leave nothing
// to compute: no usable ATOM line, or no residue number of at least 1.
void require_usable_structure(const Source& source, int serialNumMax, int resNumMax);

// Fills store.pdb (entries 1..store.maxSerialNum, by serial number) and
// store.ResidueName (rows 1..store.maxResNum) from the usable ATOM lines;
// returns the residue number of the last one. Atoms with a residue number
// below 1 enter the atom table but name no residue row.
int readpdb(const Source& source, StoreTables& store);

// The three passes in the run's order: both sizes, the check that they
// leave something to compute, the store's tables for them, and readpdb.
StoreTables read_store(const Source& source);

// Writes every line that the passes take for an ATOM record (up to the end
// of the text or the first bare TER line), each ended by a line feed: a PDB
// file whose classic run gives the same tables as the source. Returns false
// when the source cannot be opened.
bool copy_atom_lines(const Source& source, std::FILE* out);

}  // namespace quelvar
