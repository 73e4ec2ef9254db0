#pragma once
// Splits PDB text into the pieces that the reading passes examine.

#include <cstddef>
#include <string_view>

#include "pdb/source.h"

namespace quelvar {

// Each piece holds at most 80 characters of the file and ends after a line
// feed if one comes first; the line feed stays part of the piece. A longer
// line thus comes in several pieces, columns 1-80 first, and each further
// piece is examined as a line of its own. The input is read in large
// blocks, so a piece costs a search for the line feed and no allocation.
class PdbLineReader {
public:
    explicit PdbLineReader(PdbInput& input);
    PdbLineReader(const PdbLineReader&) = delete;
    PdbLineReader& operator=(const PdbLineReader&) = delete;

    // The next piece, or false at the end of the input.
    bool next(std::string_view& piece);

private:
    void refill();

    static constexpr std::size_t kPiece = 80;
    static constexpr std::size_t kBuffer = 1 << 16;

    PdbInput& input_;
    char buffer_[kBuffer];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool at_end_ = false;
};

// The kinds of line that the passes tell apart by their first four characters.
inline bool is_atom_line(std::string_view piece) { return piece.substr(0, 4) == "ATOM"; }
inline bool is_bare_ter_line(std::string_view piece) { return piece.substr(0, 4) == "TER\n"; }

}  // namespace quelvar
