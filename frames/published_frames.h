#pragma once
// The values of frames as numbers a reader can use: every value that is
// no prediction NaN, and S2 as order_parameters.out publishes it
// (published_values.h has the rules).

#include <cstddef>

#include "frames/prepared_structure.h"
#include "prediction/couplings.h"

namespace quelvar::frames {

// Arrays of rows values each (the couplings five per row), as FrameValues.
struct PublishedValues {
    double* phi;
    double* psi;
    double* omega;
    double* theta;
    double* couplings;
    double* s2;
};

// out from raw, frames of residues rows each, row by row: an angle NaN
// where it is missing or formed across a gap (raw.links, where given), a
// coupling NaN where coupling_missing says so of those angles (column 1
// reading column1Angle), S2 the published value or NaN where the file has
// no line or the row is not bonded to the row before.
void publish_values(const FrameValues& raw, std::size_t frames, std::size_t residues, const PublishedValues& out,
                    CouplingAngle column1Angle = CouplingAngle::theta);

}  // namespace quelvar::frames
