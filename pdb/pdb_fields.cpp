#include "pdb/pdb_fields.h"

#include <cstdlib>
#include <cstring>

namespace quelvar {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The C library's isspace in the "C" locale.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Value of a hybrid-36 field, or -1 when the field is not one.
long long decode_hybrid36(const char* field, int width)
{
    const bool upper = is_upper(field[0]);
    if (!upper && !is_lower(field[0])) return -1;
    long long value = 0;
    for (int i = 0; i < width; ++i) {
        const char c = field[i];
        int digit;
        if (is_digit(c))
            digit = c - '0';
        else if (upper && is_upper(c))
            digit = c - 'A' + 10;
        else if (!upper && is_lower(c))
            digit = c - 'a' + 10;
        else
            return -1;
        value = value * 36 + digit;
    }
    long long place = 1;         // 36^(width-1)
    long long decimalLimit = 1;  // 10^width
    for (int i = 1; i < width; ++i) place *= 36;
    for (int i = 0; i < width; ++i) decimalLimit *= 10;
    // A000.. follows the largest decimal number; a000.. follows ZZZ..
    value = value - 10 * place + decimalLimit;
    if (!upper) value += 26 * place;
    return value;
}

}  // namespace

PaddedRecord pad_record(const char* text, std::size_t length)
{
    PaddedRecord record;
    std::memset(record.column, ' ', 80);
    record.column[80] = '\0';
    std::size_t used = length < 80 ? length : 80;
    const void* line_feed = std::memchr(text, '\n', used);
    if (line_feed != nullptr) used = static_cast<std::size_t>(static_cast<const char*>(line_feed) - text);
    std::memcpy(record.column, text, used);
    return record;
}

namespace {

// Index of the first character after leading white space and an optional
// sign, as the C library's conversions read them.
int skip_blanks_and_sign(const char* field, int width, bool* negative)
{
    int i = 0;
    while (i < width && is_space(field[i])) ++i;
    if (i < width && (field[i] == '+' || field[i] == '-')) {
        *negative = field[i] == '-';
        ++i;
    }
    return i;
}

}  // namespace

int read_int_field(const char* field, int width)
{
    const long long hybrid = decode_hybrid36(field, width);
    if (hybrid >= 0) return static_cast<int>(hybrid);

    bool negative = false;
    int i = skip_blanks_and_sign(field, width, &negative);
    int value = 0;  // at most 5 digits: no overflow
    for (; i < width && is_digit(field[i]); ++i) value = value * 10 + (field[i] - '0');
    return negative ? -value : value;
}

namespace {

// The common coordinate field, blanks, an optional sign and at most 15
// digits with an optional decimal point, followed by nothing but blanks, is
// converted here; every other field goes to the C library. The result is the
// same: with m the integer of the digits and k the number of digits after
// the point, the value is m / 10^k. m < 10^15 < 2^53 and 10^k (k <= 15) are
// exact doubles, and IEEE division rounds the exact quotient to the nearest
// double, which is the correctly rounded decimal value that strtod returns
// (the C library's conversion is correctly rounded). The sign is applied
// afterwards, exactly, so "-0.000" gives -0 as strtod does.
bool read_plain_decimal(const char* field, int width, double* value)
{
    static constexpr double kPowerOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    bool negative = false;
    int i = skip_blanks_and_sign(field, width, &negative);
    unsigned long long m = 0;
    int digits = 0, fraction = 0;
    bool point = false;
    for (; i < width; ++i) {
        const char c = field[i];
        if (is_digit(c)) {
            m = m * 10 + static_cast<unsigned long long>(c - '0');
            ++digits;
            if (point) ++fraction;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0 || digits > 15) return false;
    for (; i < width; ++i)
        if (field[i] != ' ') return false;
    const double magnitude = static_cast<double>(m) / kPowerOfTen[fraction];
    *value = negative ? -magnitude : magnitude;
    return true;
}

}  // namespace

float read_coordinate_field(const char* field, int width)
{
    double value;
    if (read_plain_decimal(field, width, &value)) return static_cast<float>(value);
    char text[32];
    std::memcpy(text, field, static_cast<std::size_t>(width));
    text[width] = '\0';
    return static_cast<float>(std::strtod(text, nullptr));
}

}  // namespace quelvar
