#pragma once
// The plain records and constants that every layer shares: a point, one ATOM
// record, and the two constants of the numerics. Nothing here depends on the
// structure store, so geometry and the contact sums can include it alone.

namespace quelvar {

struct Coord {
    float x;
    float y;
    float z;
};

struct PdbAtom {
    char atomName[5];  // columns 13-16 verbatim, blanks included, and a NUL
    char resName[4];   // columns 18-20 and a NUL
    int resNum;
    Coord coord;
};

// Degree/radian conversions use this single-precision value, not exact pi.
inline constexpr float PI = 3.14159f;
// Missing-value marker of coordinates, angles and couplings.
inline constexpr float DEFAULTVALUE = -9999.0f;

}  // namespace quelvar
