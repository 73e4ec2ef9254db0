#include "prediction/published_values.h"

#include "prediction/couplings.h"
#include "store/records.h"

namespace quelvar {

bool has_order_parameter(float s2) { return s2 != 0.0f; }

double published_S2(float s2) { return static_cast<double>(s2) - 0.1; }

bool angle_missing(float angle) { return angle == DEFAULTVALUE; }

RowAngles angles_over_links(RowAngles angles, PeptideLink link, PeptideLink nextLink)
{
    if (is_gap(link)) angles.phi = DEFAULTVALUE;
    if (is_gap(nextLink)) angles.psi = angles.omega = DEFAULTVALUE;
    return angles;
}

bool order_parameter_value(float s2, PeptideLink link)
{
    return has_order_parameter(s2) && link == PeptideLink::Bonded;
}

bool coupling_missing(int column, float value, float phi, float psi, float theta, CouplingAngle column1Angle)
{
    if (value == DEFAULTVALUE) return true;
    const CouplingDefinition& definition = kCouplings[column - 1];
    for (int a = 0; a < definition.angleCount; ++a) {
        switch (column == 1 ? column1Angle : definition.angles[a]) {
            case CouplingAngle::phi:
                if (angle_missing(phi)) return true;
                break;
            case CouplingAngle::psi:
                if (angle_missing(psi)) return true;
                break;
            case CouplingAngle::theta:
                if (angle_missing(theta)) return true;
                break;
        }
    }
    return false;
}

}  // namespace quelvar
