#pragma once
// Distance, torsion angle and degree-to-radian conversion, in single
// precision with every step rounded on its own (see the .cpp).

#include "store/records.h"

namespace quelvar {

// Distance between a and b.
float dist(const Coord& a, const Coord& b);

// Torsion angle p1-p2-p3-p4 about the axis p2-p3, in degrees, IUPAC sign
// convention; NaN when a plane normal is exactly zero.
float calcDihead(Coord p1, Coord p2, Coord p3, Coord p4);

// Degrees to radians with the single-precision PI.
float radian(float degrees);

}  // namespace quelvar
