#pragma once
// When a contact term cannot change a contact sum, and how far a run of
// unevaluated terms can move it.
//
// Every contact sum element s is a single-precision number updated term by
// term as
//
//     s' = R(s, t) = float(double(s) + t),   t = exp(-double(d)),
//
// with d the single-precision distance of one pairing. The order of these
// updates decides the bits of the result, so the fast sums walk the very same
// pairings in the very same order. This header holds the rules by which they
// may still leave pairings out.
//
// 1. Absorption. Let s be +0 or a positive finite float, u the spacing of the
//    floats just above s (u = 2^(E-150) for biased exponent E >= 1, that is
//    s in [2^(E-127), 2^(E-126)); u = 2^-149 for +0 and the subnormals,
//    E = 0), and 0 <= t < tau(s) = (u/2)(1 - 2^-20). Then R(s, t) == s bit
//    for bit. Proof: the exact s + t is below s + u/2 - u 2^-21. Its
//    rounding to double moves it by at most half a double spacing, at most
//    (s + u) 2^-53 <= u 2^-28 (as s <= u 2^24), so r = double(s) + t lies in
//    [s, s + u/2), strictly nearer to s than to s + u, and float(r) == s.
//    For s = +0, r = t < 2^-150 rounds to +0 (exp never returns -0). For
//    the largest float the next value up is the overflow threshold s + u/2,
//    which r does not reach either.
//
// 2. From a term to a distance. tau(s) belongs to the distance
//    -ln tau = (151 - E) ln 2 (E >= 1) or 150 ln 2 (E = 0), plus at most
//    1e-6 for the factor (1 - 2^-20): about 17.3 to 18.0 A above -ln(s),
//    and 104 A while s is still 0 or subnormal. The threshold used is
//    D(s) = -ln tau + 0.01. For d > D(s) the exact exp(-d) is below
//    0.991 tau, so any exponential with a relative error below 0.9%
//    returns t < tau (the C library's is accurate to about one unit
//    in the last place; exp(-inf) is exactly 0). D is evaluated in double
//    from exact integers and ln 2; its rounding error (below 1e-13) is far
//    inside the margin. So a pairing whose computed distance d satisfies
//    d > D(s) is absorbed: leaving it out leaves s bit-identical.
//
// 3. Sums that allow no skipping. A NaN sum must see every term (a NaN term
//    decides the payload of the result), an infinite one too; D is
//    +infinity for them (and for a set sign bit, which no sum can reach, as
//    every term is >= +0).
//
// 4. Monotony. While s is not NaN, every update has t >= 0 (or t NaN, which
//    makes s NaN), so R(s, t) >= s, and R is monotone in s and in t (both
//    roundings are). Hence a sum only grows, and D(s) only falls: a
//    threshold taken from a lower bound of s is conservative.
//
// 5. Boxes of partners. The walk passes over a whole run of partners when a
//    lower bound of the exact distance from the query to their bounding box
//    exceeds D(s) by a margin. The computed distance of one partner is
//    d = float(sqrt(double(S))) with S = (fl(a_x^2) + fl(a_y^2)) + fl(a_z^2)
//    in single precision and a = fl(q - p) per axis. With finite
//    coordinates, unit roundoff delta = 2^-24 and the exact distance rho:
//    |a| >= |q - p|(1 - delta) (subnormal differences are exact); every
//    square and sum of non-negative numbers loses at most a factor
//    (1 - delta) plus, on underflow, 2^-150; the square root in double and
//    its rounding to single lose (1 - 2^-53)(1 - delta). Together
//    d >= rho (1 - 5 delta) - 2^-74. (A float overflow on the way makes d
//    +infinity, whose term exp(-inf) = 0 is absorbed by every finite s.)
//    The box bound is computed in double from the single-precision box
//    corners: each of its at most six operations has relative error 2^-53,
//    so a computed squared bound G > B^2 gives rho > B (1 - 2^-50).
//    Requiring B = D(s) + 0.001 then gives d > D(s) for every partner in the
//    box: for rho <= 2 D (D < 106) the losses 5 delta rho + 2^-74 stay below
//    1.3e-4 < 0.001; beyond that d > 2 D (1 - 5 delta) > D outright. In the
//    same way every partner of a box with computed G has
//    d >= sqrt(G) (1 - 2^-20) - 2^-60. The bounds hold only for finite
//    coordinates: a box that holds a non-finite coordinate, and a query with
//    one, are never passed over as a whole (their pairings are still tested
//    one by one with the exact distance, which is always sound).
//
// 6. A sum known between bounds. Instead of s the walk may carry floats
//    lo <= s <= hi. An evaluated term t updates both, lo' = R(lo, t) and
//    hi' = R(hi, t), and by monotony (4) lo' <= R(s, t) <= hi'. A term that
//    lo absorbs (d > D(lo)) is absorbed by s and by hi as well (tau only
//    grows with s), so all three stay. When lo and hi have the same bits, s
//    has them too: the sum is known exactly again. A NaN term makes lo, hi
//    and s the same NaN (it is the only NaN operand of each addition).
//    A run of n pairings whose terms are all in [0, T] need not be
//    evaluated: lo may stay (the sum does not fall) and hi becomes
//    widened_upper_bound(hi, n, T) below.
//
// 7. The widened bound. Each update satisfies R(s, t) <= (s + t)(1 + 2^-53)
//    (1 + 2^-24) + 2^-150 <= (s + T + 2^-149)(1 + 2^-23), and by induction n
//    updates from s <= hi end at most at (hi + n (T + 2^-149))(1 + 2^-23)^n
//    <= (hi + n (T + 2^-149))(1 + n 2^-22) for n <= 2^22 (e^y <= 1 + 2y for
//    0 <= y <= 1). Evaluating this in double loses less than the factor
//    (1 + 2^-40) that is applied on top, and the result is rounded up to a
//    float.

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace quelvar {

// The classes of a sum value: its sign and biased exponent, bits 31..23.
inline unsigned sum_class(float s) { return std::bit_cast<std::uint32_t>(s) >> 23; }

struct AbsorptionThresholds {
    // A pairing with computed distance d > partner[sum_class(s)] is absorbed.
    std::array<double, 512> partner;
    // A box whose squared lower-bound distance, computed in double, exceeds
    // box_squared[sum_class(s)] holds only absorbed pairings.
    std::array<double, 512> box_squared;
};

// ln 2 to double precision; every bound below and in contact_sums.cpp that
// turns a power of two into a distance uses this one value.
inline constexpr double kLn2 = 0.69314718055994530942;

constexpr AbsorptionThresholds make_absorption_thresholds()
{
    constexpr double margin = 0.01;
    constexpr double box_margin = 0.001;
    constexpr double never = std::numeric_limits<double>::infinity();
    AbsorptionThresholds t{};
    for (unsigned c = 0; c < 512; ++c) {
        // c = 0: +0 and subnormals; 1..254: normal positive; 255: +inf and
        // NaN; 256..511: a set sign bit.
        if (c >= 255) {
            t.partner[c] = never;
            t.box_squared[c] = never;
            continue;
        }
        const double exponent = c == 0 ? 150.0 : 151.0 - static_cast<double>(c);
        const double d = exponent * kLn2 + margin;
        t.partner[c] = d;
        t.box_squared[c] = (d + box_margin) * (d + box_margin);
    }
    return t;
}

inline constexpr AbsorptionThresholds kAbsorption = make_absorption_thresholds();

// Class of a sum that admits no skipping (NaN): its thresholds are +inf.
inline constexpr unsigned kNoSkipClass = 511;

// The largest runs that widened_upper_bound accepts.
inline constexpr std::size_t kMaxWidenedRun = std::size_t{1} << 22;

// Upper bound of the sum after n updates with terms in [0, T], starting from
// a sum <= hi (point 7). hi must be finite and >= 0, n <= kMaxWidenedRun.
inline float widened_upper_bound(float hi, std::size_t n, double T)
{
    const double count = static_cast<double>(n);
    const double bound = (static_cast<double>(hi) + count * (T + 0x1p-149)) * (1.0 + count * 0x1p-22) * (1.0 + 0x1p-40);
    float up = static_cast<float>(bound);
    if (static_cast<double>(up) < bound) up = std::nextafter(up, std::numeric_limits<float>::infinity());
    return up;
}

}  // namespace quelvar
