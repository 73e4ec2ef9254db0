#pragma once
// The three reading passes over a PDB file. Each opens the file anew by its
// path, reads ATOM records until the end of the file or a bare TER line,
// and closes it.

#include <cstdio>

#include "store/structure_store.h"

namespace quelvar {

// Largest atom serial number (columns 7-11) of the usable ATOM lines, those
// with a serial number of at least 1; 0 when there is none.
int read_maxSerialNum(const char* path);

// Largest residue number (columns 23-26) of the usable ATOM lines; 0 when
// there is none.
int read_maxResNum(const char* path);

// Ends the run with a one-line message naming the file when the sizes leave
// nothing to compute: no usable ATOM line, or no residue number of at least 1.
void require_usable_structure(const char* path, int serialNumMax, int resNumMax);

// Fills table (entries 1..maxSerialNum, by serial number) and ResidueName
// (rows 1..maxResNum) from the usable ATOM lines; returns the residue number
// of the last one. Atoms with a residue number below 1 enter the atom table
// but name no residue row.
int readpdb(const char* path, PdbAtom* table);

// Writes every line that the passes take for an ATOM record (up to the end
// of the file or the first bare TER line), each ended by a line feed: a PDB
// file whose classic run gives the same tables as path. Returns false when
// path cannot be opened.
bool copy_atom_lines(const char* path, std::FILE* out);

}  // namespace quelvar
