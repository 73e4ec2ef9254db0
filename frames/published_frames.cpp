#include "frames/published_frames.h"

#include <limits>

#include "prediction/published_values.h"

namespace quelvar::frames {

void publish_values(const FrameValues& raw, std::size_t rows, const PublishedValues& out, CouplingAngle column1Angle)
{
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    auto angle = [&](float value) { return angle_missing(value) ? missing : static_cast<double>(value); };
    for (std::size_t i = 0; i < rows; ++i) {
        const float phi = raw.phi[i], psi = raw.psi[i], theta = raw.theta[i];
        out.phi[i] = angle(phi);
        out.psi[i] = angle(psi);
        out.omega[i] = angle(raw.omega[i]);
        out.theta[i] = angle(theta);
        for (std::size_t k = 0; k < 5; ++k) {
            const float value = raw.couplings[5 * i + k];
            out.couplings[5 * i + k] = coupling_missing(static_cast<int>(k) + 1, value, phi, psi, theta, column1Angle)
                                           ? missing
                                           : static_cast<double>(value);
        }
        out.s2[i] = has_order_parameter(raw.s2[i]) ? published_S2(raw.s2[i]) : missing;
    }
}

}  // namespace quelvar::frames
