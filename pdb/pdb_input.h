#pragma once
// The text of a PDB file as each reading pass sees it, from its beginning.
//
// A regular file is opened anew for every pass. A gzip-compressed file
// (recognised by its magic bytes, whatever its name) is decompressed on the
// fly. Input that cannot be read twice (a pipe, /dev/stdin on a terminal or
// pipe, process substitution) is read once, on the first pass, and every
// pass is served from that copy, so all passes see the same text.

#include <cstddef>
#include <memory>
#include <string>

namespace quelvar {

class PdbInput {
public:
    virtual ~PdbInput() = default;
    // Up to size bytes of text into buffer; 0 at the end. A read error or
    // corrupt compressed data ends the run with a message naming the file.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

// A new pass over path, or nullptr when path cannot be opened (the caller
// reports that with its own message).
std::unique_ptr<PdbInput> open_pdb_input(const char* path);

// Serves text to every pass over name, instead of a file of that name,
// until withdraw_text(name): records built in memory go through the same
// reading passes as a file, and the passes' messages name them by name.
void serve_text(const char* name, std::string text);
void withdraw_text(const char* name);

// Largest text accepted from input that is not a regular file: it is kept
// in memory, and an endless device must not run the machine out of it.
inline constexpr std::size_t kMaxStreamedInput = std::size_t{2} << 30;

}  // namespace quelvar
