#pragma once
// Bounds of exp(-d) for a whole leaf of contact distances at once.
//
// The contact sums add t = exp(-double(d)) as the C library computes it. A
// sum carried between bounds lo <= s <= hi (absorbed_terms.h, point 6) does
// not need t itself, only floats t_lo <= t <= t_hi: by monotony,
// R(lo, t_lo) <= R(s, t) <= R(hi, t_hi), and wherever both ends round to the
// same float the sum is known exactly. So the walk evaluates exp(-d) with the
// short, branch-free routine below, which the compiler turns into vector
// instructions over a leaf, and takes
//
//     t_lo = e (1 - 2^-40),   t_hi = e (1 + 2^-40),
//
// around its value e. This holds the library's t as long as both the
// routine and the library are within 2^-41 of the exact exponential: the
// routine is within 2^-44 (below), the C library within about one unit in
// the last place, 2^-52. The enclosure is some 2^-16 of a float spacing wide
// for the largest terms, so the ends round apart only rarely; a sum whose
// bounds have not met at its end is computed again with the library's
// exponential.
//
// The routine, for 0 <= d <= kExpBoundsRange (the largest distance that the
// walk ever evaluates is 104 A):
// 1. x = -d; k = x log2(e) rounded to the nearest integer (by adding and
//    subtracting 1.5 2^52); k lies in [-151, 0].
// 2. r = (x - k ln2_hi) - k ln2_lo, with ln2_hi + ln2_lo = ln 2 to 2^-106
//    (a two-part split of ln 2 for exact reduction; kLn2 of absorbed_terms.h
//    is the same number rounded to one double).
//    |k ln2_hi| < 128 is rounded by at most 2^-47; the differences, of
//    results below 0.35, by at most 2^-54 each; the second product is below
//    2^-47 itself and rounded by 2^-100. So |r| <= 0.35 and e^r is off by a
//    relative 2^-46.9 at most.
// 3. p = the Taylor polynomial of degree 12 of e^r, by Horner's rule. The
//    remainder is below 0.35^13 / 13! e^0.35 < 2^-51; the coefficients are
//    rounded by 2^-53 each (together below 2^-52 of p), and the 24
//    roundings of Horner's rule on values of at most 1.42 stay below 2^-48.
// 4. e = p 2^k, with 2^k built from its exponent bits: exact, as p 2^k is a
//    normal double (>= 2^-152).
// Together the relative error is below 2^-46.9 + 2^-51 + 2^-52 + 2^-48
// < 2^-45.5.
// Distances outside [0, kExpBoundsRange] (NaN included) are flagged: for
// them the walk calls the library.

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quelvar {

inline constexpr double kExpBoundsRange = 105.0;

// For i < n: lo[i] <= exp(-double(d[i])) <= hi[i] as the C library computes
// it, when d[i] lies in [0, kExpBoundsRange]; otherwise lo[i] = hi[i] = -1.
[[gnu::always_inline]] inline void exp_bounds(const float* __restrict d, std::size_t n, double* __restrict lo,
                                              double* __restrict hi)
{
    constexpr double log2e = 0x1.71547652b82fep0;
    constexpr double ln2hi = 0x1.62e42fefa39efp-1;
    constexpr double ln2lo = 0x1.abc9e3b39803fp-56;
    constexpr double shifter = 0x1.8p52;
    constexpr double c[13] = {
        1.0,        1.0,         1.0 / 2,      1.0 / 6,       1.0 / 24,       1.0 / 120,      1.0 / 720,
        1.0 / 5040, 1.0 / 40320, 1.0 / 362880, 1.0 / 3628800, 1.0 / 39916800, 1.0 / 479001600};
    // Selections are made with bit masks, so that the loop has no branch
    // and runs in vector instructions.
    constexpr std::uint64_t minusOne = std::bit_cast<std::uint64_t>(-1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double dist = static_cast<double>(d[i]);
        const std::uint64_t keep = 0 - static_cast<std::uint64_t>((dist >= 0.0) & (dist <= kExpBoundsRange));
        const double x = std::bit_cast<double>(std::bit_cast<std::uint64_t>(-dist) & keep);
        const double shifted = x * log2e + shifter;
        const double k = shifted - shifter;
        const double r = (x - k * ln2hi) - k * ln2lo;
        const double p =
            ((((((((((((c[12] * r + c[11]) * r + c[10]) * r + c[9]) * r + c[8]) * r + c[7]) * r + c[6]) * r + c[5]) *
                     r +
                 c[4]) *
                    r +
                c[3]) *
                   r +
               c[2]) *
                  r +
              c[1]) *
                 r +
             c[0]);
        // The low bits of shifted hold k; 2^k has the biased exponent k + 1023.
        const std::uint64_t kBits = std::bit_cast<std::uint64_t>(shifted);
        const double scale = std::bit_cast<double>((kBits + 1023) << 52);
        const double e = p * scale;
        const std::uint64_t below = std::bit_cast<std::uint64_t>(e * (1.0 - 0x1p-40));
        const std::uint64_t above = std::bit_cast<std::uint64_t>(e * (1.0 + 0x1p-40));
        lo[i] = std::bit_cast<double>((below & keep) | (minusOne & ~keep));
        hi[i] = std::bit_cast<double>((above & keep) | (minusOne & ~keep));
    }
}

}  // namespace quelvar
