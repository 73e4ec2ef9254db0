#include "prediction/row_values.h"

#include <cmath>
#include <limits>

#include "driver/records.h"
#include "prediction/karplus.h"

namespace quelvar {

namespace {

int coupling_column(std::string_view quantity)
{
    for (int k = 0; k < 5; ++k)
        if (quantity == kCouplings[k].column) return k + 1;
    return 0;
}

bool is_missing(float value) { return value == DEFAULTVALUE || std::isnan(value); }

}  // namespace

bool is_row_value_quantity(std::string_view quantity) { return quantity == "S2" || coupling_column(quantity) != 0; }

std::vector<double> quantity_row_values(std::string_view quantity, const CouplingRows& rows, const float* s2,
                                        const KarplusRelation* relation)
{
    const double none = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> values(static_cast<std::size_t>(rows.residueCount) + 1, none);
    const int column = coupling_column(quantity);
    for (int r = 1; r <= rows.residueCount; ++r) {
        double& value = values[static_cast<std::size_t>(r)];
        if (column == 0) {
            // The order-parameter file's line, if the row has one.
            if (s2[r] != 0.0f) value = static_cast<double>(s2[r]) - 0.1;
            continue;
        }
        const float coupling = rows.couplings[r][column];
        if (is_missing(coupling)) continue;
        const CouplingDefinition& definition = kCouplings[column - 1];
        bool anglesPresent = true;
        for (int a = 0; a < definition.angleCount; ++a) {
            CouplingAngle angle = definition.angles[a];
            if (column == 1 && relation != nullptr) angle = relation->angle;
            const float* table = angle == CouplingAngle::phi   ? rows.phi
                                 : angle == CouplingAngle::psi ? rows.psi
                                                               : rows.theta;
            if (is_missing(table[r])) anglesPresent = false;
        }
        if (anglesPresent) value = static_cast<double>(coupling);
    }
    return values;
}

}  // namespace quelvar
