#include "pdb/pdb_line_reader.h"

#include <cstring>

namespace quelvar {

PdbLineReader::PdbLineReader(PdbInput& input) : input_(input) {}

void PdbLineReader::refill()
{
    // Keep the unread rest and top the buffer up behind it.
    if (begin_ > 0) {
        std::memmove(buffer_, buffer_ + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = input_.read(buffer_ + end_, kBuffer - end_);
    end_ += got;
    if (got == 0) at_end_ = true;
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
