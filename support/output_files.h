#pragma once
// Output files replaced whole or not at all.
//
// A run that is killed while it writes (a time limit, an out-of-memory
// kill) must not leave a table cut off, nor a new table beside an old one
// of another run. So each file of a set is written to a temporary file in
// the folder of its target and renamed over the target only when every
// file of the set is complete (written, flushed and closed without error):
// all temporary files complete, then the renames back to back, in the
// reverse order of opening, so that the file opened first, the one readers
// look for first, is replaced last. Every file of the set gets one
// modification time, by which readers tell the files of one run. Until
// commit() no old file changes; a set that is not committed (a failure, an
// exception) removes its temporary files.
//
// A target that is not a regular file (a device such as /dev/null or
// /dev/full, a pipe) is written directly, as it stands: it cannot be
// replaced. A symbolic link is followed, and the file it names replaced.
// A new file gets the permissions a plain open would give it; a replaced
// one keeps its own.

#include <cstdio>
#include <string>
#include <vector>

namespace quelvar {

class OutputFiles {
public:
    // How a file that cannot be created is reported: the program's
    // missing-file report (its tables), or "ERROR> PATH: cannot be written:
    // REASON" (the files of an option such as --write-input).
    enum class Reports { MissingFile, PathAndReason };

    explicit OutputFiles(Reports reports = Reports::MissingFile) : reports_(reports) {}
    ~OutputFiles();
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // A stream that writes the file of path, which the set replaces at
    // commit(). A file that cannot be created there (a missing or
    // unwritable folder, a path that names a folder) fails as reports says
    // (by default the missing-file report for path, as DateiOeffnen does).
    std::FILE* open(const std::string& path);

    // Closes a stream of open() and makes sure everything reached the file:
    // a write that failed (a full disk) fails through nerror with
    // "Error writing file 'path'." instead of passing for success.
    void close(std::FILE* stream);

    // Replaces every target by its file (the closed ones; a stream still
    // open is closed first).
    void commit();

private:
    struct File {
        std::string target;     // what the caller named
        std::string temporary;  // empty: the target is written directly
        std::string replaced;   // the file the rename replaces (a link's target)
        std::FILE* stream = nullptr;
    };
    File& file_of(std::FILE* stream);
    void discard() noexcept;
    [[noreturn]] void cannot_create(const std::string& path, int errorNumber) const;

    Reports reports_;
    std::vector<File> files_;
};

// One file written whole: open, write(stream), close and commit.
template <typename Write>
void write_output_file(const char* path, Write write, OutputFiles::Reports reports = OutputFiles::Reports::MissingFile)
{
    OutputFiles files(reports);
    std::FILE* stream = files.open(path);
    write(stream);
    files.close(stream);
    files.commit();
}

}  // namespace quelvar
