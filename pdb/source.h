#pragma once
// What the reading passes read: a source, opened anew by every pass and
// read from its beginning.
//
// A file source is the file at a path. A regular file is opened anew for
// every pass. A gzip-compressed file (recognised by its magic bytes,
// whatever its name) is decompressed on the fly. Input that cannot be read
// twice (a pipe, /dev/stdin on a terminal or pipe, process substitution)
// is read once, by the first pass that opens it, and kept with the source,
// so every later pass sees the same text.
//
// A text source is text held in memory under a name: records built by the
// input layer or given by a caller go through the very passes a file goes
// through, and the passes' messages show the name.

#include <cstddef>
#include <memory>
#include <string>

namespace quelvar {

class PdbInput {
public:
    virtual ~PdbInput() = default;
    // Up to size bytes of text into buffer; 0 at the end. A read error or
    // corrupt compressed data throws a Failure naming the source.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class Source {
public:
    static Source file(std::string path);
    static Source text(std::string name, std::string text);

    // The path of a file, the name of a text: what messages show.
    const std::string& name() const { return name_; }
    bool is_file() const { return file_; }

    // A new pass from the beginning, or nullptr (with errno set) when the
    // file cannot be opened; each pass reports that with its own message.
    std::unique_ptr<PdbInput> open() const;

private:
    Source(std::string name, bool file);

    // The text of a text source, or of a file that can be read only once
    // after its first pass; copies of a source share it.
    struct Kept {
        std::shared_ptr<const std::string> text;
    };

    std::string name_;
    bool file_;
    std::shared_ptr<Kept> kept_;
};

// Largest text accepted from input that is not a regular file: it is kept
// in memory, and an endless device must not run the machine out of it.
inline constexpr std::size_t kMaxStreamedInput = std::size_t{2} << 30;

}  // namespace quelvar
