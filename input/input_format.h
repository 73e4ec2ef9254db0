#pragma once
// Which format a structure file is written in, told by its content.

#include <string_view>

#include "pdb/source.h"

namespace quelvar {

enum class InputFormat { Pdb, Mmcif };

// An mmCIF file begins, after blank lines and comment lines ('#'), with a
// "data_" block header (any case, as CIF keywords are); text that begins
// with a CIF tag or "loop_" is CIF without its header, which the mmCIF
// reading refuses with its reason. Anything else is taken as PDB text, so
// that every file the classic reading accepts is still read by it. The
// first few kilobytes of the text are enough.
InputFormat detect_input_format(std::string_view text);

// The format of a source (a file plain or gzip-compressed, or a text), from
// its first 64 KiB; Pdb when a file cannot be opened, so that the classic
// reading reports that with its own message.
InputFormat detect_source_format(const Source& source);

}  // namespace quelvar
