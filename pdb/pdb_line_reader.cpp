#include "pdb/pdb_line_reader.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quelvar {

PdbLineReader::PdbLineReader(std::FILE* stream, const char* path) : stream_(stream), path_(path) {}

void PdbLineReader::refill()
{
    // Keep the unread rest and top the buffer up behind it.
    if (begin_ > 0) {
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    errno = 0;
    const std::size_t got = std::fread(buffer_ + end_, 1, kBuffer - end_, stream_);
    end_ += got;
    if (got == 0) {
        if (std::ferror(stream_)) {
            std::fprintf(stderr, "ERROR> %s: read error: %s\n", path_,
                         errno != 0 ? std::strerror(errno) : "unknown error");
            std::exit(1);
        }
        at_end_ = true;
    }
}

bool PdbLineReader::next(std::string_view& piece)
{
    while (end_ - begin_ < kPiece && !at_end_) refill();
    const std::size_t available = end_ - begin_;
    if (available == 0) return false;

    const std::size_t limit = available < kPiece ? available : kPiece;
    const char* start = buffer_ + begin_;
    const void* line_feed = std::memchr(start, '\n', limit);
    const std::size_t length =
        line_feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(line_feed) - start) + 1 : limit;
    piece = std::string_view(start, length);
    begin_ += length;
    return true;
}

}  // namespace quelvar
