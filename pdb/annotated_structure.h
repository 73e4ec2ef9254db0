#pragma once
// A structure written with one value per residue in the temperature-factor
// column, for molecular viewers (Quelvar --annotate): the records a run
// read, each with the value of its residue row, 0 where the row has none.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pdb/source.h"

namespace quelvar {

// Values of residue rows 1..n at index r (index 0 unused); NaN (or any
// value that is not finite) marks a row without a value.
using RowValues = std::vector<double>;

// The value an ATOM record gets: that of the row of its residue number
// (columns 23-26), or 0 for a missing value or a number without a row.
double record_value(std::string_view record, const RowValues& values);

// One line of PDB text with columns 61-66 (the temperature factor) holding
// value as "%6.2f", the line padded with blanks where it is shorter; a CR
// before its line feed is kept.
std::string with_temperature_factor(std::string_view line, double value);

// The lines of source as the classic reading takes them, up to the first
// bare TER line: ATOM records with the value of their row, HETATM records
// with 0, every other line as it stands. Returns false when source cannot
// be opened.
bool copy_annotated_lines(const Source& source, std::FILE* out, const RowValues& values);

// Records (80-column ATOM lines, as the input layer selects them) with the
// value of their row; with several models (modelStarts: the record index
// where each begins) each within MODEL and ENDMDL.
void write_annotated_records(std::FILE* out, std::string_view records, const std::vector<std::size_t>& modelStarts,
                             const RowValues& values);

// The same records as an mmCIF file: block dataName, one _atom_site row
// per record (its names as the record holds them, the label columns equal
// to the author's), the value in B_iso_or_equiv ("%.3f").
void write_annotated_mmcif(std::FILE* out, std::string_view records, const std::vector<std::size_t>& modelStarts,
                           const RowValues& values, const std::string& dataName);

}  // namespace quelvar
