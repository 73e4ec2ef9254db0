#include <cstring>

#include "input/atom_records.h"
#include "input/selection.h"

namespace quelvar::input {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string residue_key(const AtomRecord& atom)
{
    std::string key = std::to_string(atom.model) + '/' + std::to_string(atom.segment) + '/' + atom.chain + '/';
    key.append(atom.segid, 4);
    key.append(atom.resNum, 4);
    key += atom.icode;
    return key;
}

bool same_chain(const AtomRecord& a, const AtomRecord& b)
{
    return a.model == b.model && a.segment == b.segment && a.chain == b.chain && std::memcmp(a.segid, b.segid, 4) == 0;
}

std::string residue_label(const AtomRecord& atom)
{
    std::string label = atom.chain == " " ? std::string() : atom.chain;
    std::string_view number(atom.resNum, 4);
    while (!number.empty() && number.front() == ' ') number.remove_prefix(1);
    label += number;
    if (atom.icode != ' ') label += atom.icode;
    return label;
}

void place_atom_name(std::string_view name, std::string_view element, char out[4])
{
    std::memset(out, ' ', 4);
    if (name.size() >= 4) {
        std::memcpy(out, name.data(), 4);
        return;
    }
    bool column13 = !name.empty() && is_digit(name[0]);
    if (element.size() == 2 && name.size() >= 2 && upper(name[0]) == upper(element[0]) &&
        upper(name[1]) == upper(element[1]))
        column13 = true;
    std::memcpy(out + (column13 ? 0 : 1), name.data(), name.size());
}

bool realign_atom_name(const char name[4], std::string_view resName, const char element[2], char out[4])
{
    if (!is_letter(name[0]) || name[3] != ' ') return false;
    std::size_t length = 1;
    while (length < 3 && name[length] != ' ') ++length;
    for (std::size_t k = length; k < 4; ++k)
        if (name[k] != ' ') return false;  // a blank inside the name: not a name we can place

    char symbol[2] = {' ', ' '};
    int letters = 0;
    for (int k = 0; k < 2; ++k)
        if (element[k] != ' ' && element[k] != '\0') symbol[letters++] = upper(element[k]);
    if (letters == 0) {
        if (!is_protein_residue_name(resName)) return false;
        if (length == 2 && upper(name[0]) == 'S' && upper(name[1]) == 'E') return false;
        const char first = upper(name[0]);
        if (first != 'C' && first != 'N' && first != 'O' && first != 'S' && first != 'H') return false;
        symbol[0] = first;
        letters = 1;
    }
    if (letters != 1 || upper(name[0]) != symbol[0]) return false;
    out[0] = ' ';
    std::memcpy(out + 1, name, 3);
    return true;
}

bool format_hybrid36(long long value, int width, char* out)
{
    long long decimalLimit = 1, place = 1;
    for (int i = 0; i < width; ++i) decimalLimit *= 10;
    for (int i = 1; i < width; ++i) place *= 36;
    const long long lowest = -(decimalLimit / 10 - 1);  // "-999" in four columns
    if (value >= lowest && value < decimalLimit) {
        // Decimal, right-justified.
        bool negative = value < 0;
        long long magnitude = negative ? -value : value;
        int i = width - 1;
        do {
            out[i--] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude > 0);
        if (negative) out[i--] = '-';
        while (i >= 0) out[i--] = ' ';
        return true;
    }
    if (value < 0) return false;
    // Hybrid-36 holds 26 * 36^(width-1) numbers in upper case and as many in
    // lower case past the decimal ones; tested before any sum can overflow.
    if (value - decimalLimit >= 52 * place) return false;
    // Upper-case digits from 10 * 36^(width-1) on, then lower case.
    long long digits = value - decimalLimit + 10 * place;
    const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    if (digits >= 36 * place) {
        digits -= 26 * place;
        alphabet = "0123456789abcdefghijklmnopqrstuvwxyz";
        if (digits >= 36 * place) return false;
    }
    for (int i = width - 1; i >= 0; --i) {
        out[i] = alphabet[digits % 36];
        digits /= 36;
    }
    return true;
}

}  // namespace quelvar::input
