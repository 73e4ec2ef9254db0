#include "input/input_format.h"

#include <memory>
#include <string>

namespace quelvar {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

InputFormat detect_input_format(std::string_view text)
{
    // A byte-order mark written by some editors.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && is_blank(text[i])) ++i;
        if (i == text.size()) return InputFormat::Pdb;
        if (text[i] != '#') break;
        const std::size_t end = text.find('\n', i);
        if (end == std::string_view::npos) return InputFormat::Pdb;
        i = end + 1;
    }
    auto starts_with = [&](std::string_view keyword) {
        if (text.size() - i < keyword.size()) return false;
        for (std::size_t k = 0; k < keyword.size(); ++k)
            if (lower(text[i + k]) != keyword[k]) return false;
        return true;
    };
    // CIF text that lacks its block header (a tag or a loop first) is CIF
    // all the same: the mmCIF reading says what is wrong with it, where the
    // PDB reading would take its "ATOM" rows for records of fixed columns.
    if (starts_with("data_") || starts_with("loop_") || text[i] == '_') return InputFormat::Mmcif;
    return InputFormat::Pdb;
}

InputFormat detect_source_format(const Source& source)
{
    const std::unique_ptr<PdbInput> input = source.open();
    if (input == nullptr) return InputFormat::Pdb;
    std::string head(std::size_t{1} << 16, '\0');
    std::size_t used = 0;
    while (used < head.size()) {
        const std::size_t got = input->read(head.data() + used, head.size() - used);
        if (got == 0) break;
        used += got;
    }
    head.resize(used);
    return detect_input_format(head);
}

}  // namespace quelvar
