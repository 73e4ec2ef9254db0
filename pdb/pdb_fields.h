#pragma once
// Fixed-column fields of a PDB record, read as pointer + width.

#include <cstddef>

namespace quelvar {

// The first 80 columns of one ATOM line, padded with blanks: columns past
// the end of the line (its line feed included) read as blanks.
struct PaddedRecord {
    char column[81];  // column[0] is PDB column 1; column[80] is a NUL
};
PaddedRecord pad_record(const char* text, std::size_t length);

// Integer field. A field whose first character is a letter and whose every
// character is a hybrid-36 digit of that letter's case is decoded as
// hybrid-36 (serials from 100000 written A0000..ZZZZZ, then a0000..zzzzz;
// residue numbers from 10000 written A000..ZZZZ, then a000..zzzz). Any other
// field is read like the C library's decimal conversion: leading white space,
// an optional sign, then digits up to the first other character; 0 without
// digits.
int read_int_field(const char* field, int width);

// Decimal number of a coordinate field, converted in double precision by
// the C library and rounded to the nearest single-precision value; 0 when
// the field holds no number.
float read_coordinate_field(const char* field, int width);

}  // namespace quelvar
