#include "frames/published_frames.h"

#include <limits>

#include "prediction/published_values.h"

namespace quelvar::frames {

void publish_values(const FrameValues& raw, std::size_t frames, std::size_t residues, const PublishedValues& out,
                    CouplingAngle column1Angle)
{
    constexpr double missing = std::numeric_limits<double>::quiet_NaN();
    auto angle = [&](float value) { return angle_missing(value) ? missing : static_cast<double>(value); };
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t r = 0; r < residues; ++r) {
            const std::size_t i = f * residues + r;
            // Without links every row counts as bonded to its neighbours.
            const PeptideLink link = raw.links != nullptr ? raw.links[i] : PeptideLink::Bonded;
            const PeptideLink next = raw.links != nullptr && r + 1 < residues ? raw.links[i + 1] : PeptideLink::Bonded;
            const RowAngles read = angles_over_links({raw.phi[i], raw.psi[i], raw.omega[i], raw.theta[i]}, link, next);
            out.phi[i] = angle(read.phi);
            out.psi[i] = angle(read.psi);
            out.omega[i] = angle(read.omega);
            out.theta[i] = angle(read.theta);
            for (std::size_t k = 0; k < 5; ++k) {
                const float value = raw.couplings[5 * i + k];
                out.couplings[5 * i + k] =
                    coupling_missing(static_cast<int>(k) + 1, value, read.phi, read.psi, read.theta, column1Angle)
                        ? missing
                        : static_cast<double>(value);
            }
            const bool s2 =
                raw.links != nullptr ? order_parameter_value(raw.s2[i], link) : has_order_parameter(raw.s2[i]);
            out.s2[i] = s2 ? published_S2(raw.s2[i]) : missing;
        }
    }
}

}  // namespace quelvar::frames
