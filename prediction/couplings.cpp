#include "prediction/couplings.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "driver/structure_store.h"
#include "geometry/geometry_primitives.h"
#include "prediction/karplus.h"
#include "support/error_reports.h"
#include "support/messages.h"
#include "support/output_path.h"

namespace quelvar {

namespace {

// Angle arguments are formed in single precision (angle +- phase, or the
// angle added to itself and then the phase), converted with the
// single-precision radian, and only then go through the double-precision
// sine or cosine. Coefficients, products and sums are double precision in
// exactly the grouping of each relation; the result is rounded to single
// precision once, when it is stored.
double C(float degrees) { return std::cos(static_cast<double>(radian(degrees))); }
double S(float degrees) { return std::sin(static_cast<double>(radian(degrees))); }

// Karplus relation of the HN-N-CA-HA torsion.
double coupling_HnHa(float theta) { return ((C(theta) * 8.33) * C(theta) + C(theta) * (-1.69)) + 0.44; }

double coupling_CaHa(float phi, float psi)
{
    const float a = psi + 138.0f;
    const float b = (psi + psi) + 276.0f;
    const float d = (phi + phi) + 60.0f;
    return ((S(a) * 1.4 + 140.3) + C(b) * (-4.1)) + C(d) * 1.7;
}

double coupling_CoCb(float phi)
{
    const float e = phi - 120.0f;
    return ((C(e) * 1.59) * C(e) + C(e) * (-0.67)) + 0.27;
}

double coupling_CaCb(float base, float phi, float psi)
{
    const float g = psi - 61.0f;
    const float e = phi - 120.0f;
    return (((static_cast<double>(base) + 1.3) + C(g) * 0.6) + C(e) * (-2.2)) + 0.5;
}

double coupling_NCa(float phi, float psi)
{
    const float p = phi;
    const float q = psi;
    return (((C(p) * (-0.1923) + 9.5456) + (C(p) * 0.0376) * C(p)) + C(q) * (-0.9093)) + (C(q) * 1.625) * C(q);
}

}  // namespace

double coupling_value(int column, float phi, float psi, float theta, float base)
{
    switch (column) {
        case 1:
            return coupling_HnHa(theta);
        case 2:
            return coupling_CaHa(phi, psi);
        case 3:
            return coupling_CoCb(phi);
        case 4:
            return coupling_CaCb(base, phi, psi);
        default:
            return coupling_NCa(phi, psi);
    }
}

void predict_couplings(int n)
{
    for (int i = 1; i <= n; ++i) {
        float* J = JCcalcMatrix[i];
        J[1] = static_cast<float>(coupling_HnHa(Theta[i]));
        J[2] = static_cast<float>(coupling_CaHa(Phi[i], Psi[i]));
        J[3] = static_cast<float>(coupling_CoCb(Phi[i]));
        // A base value of 0 means no CA-CB prediction: the cell keeps the marker.
        if (JcCaCbFree[i] != 0.0f) J[4] = static_cast<float>(coupling_CaCb(JcCaCbFree[i], Phi[i], Psi[i]));
        J[5] = static_cast<float>(coupling_NCa(Phi[i], Psi[i]));
    }
}

CouplingRows store_coupling_rows(int n) { return {n, ResidueName, JCcalcMatrix, Phi, Psi, Ome, Theta}; }

void write_coupling_table(std::FILE* out, const CouplingRows& rows)
{
    std::fprintf(out, "%8s %10s %10s %10s %10s %10s %10s %10s %10s %10s\n", "# Residue", kCouplings[0].column,
                 kCouplings[1].column, kCouplings[2].column, kCouplings[3].column, kCouplings[4].column, "Phi", "Psi",
                 "Ome", "Theta");
    for (int i = 1; i <= rows.residueCount; ++i) {
        const float* J = rows.couplings[i];
        std::fprintf(out, "%4d %4s %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f %10.3f\n", i,
                     rows.residueName[i], static_cast<double>(J[1]), static_cast<double>(J[2]),
                     static_cast<double>(J[3]), static_cast<double>(J[4]), static_cast<double>(J[5]),
                     static_cast<double>(rows.phi[i]), static_cast<double>(rows.psi[i]),
                     static_cast<double>(rows.ome[i]), static_cast<double>(rows.theta[i]));
    }
}

void calcCouplings(int n, const char* folder, const KarplusRelation* relation)
{
    predict_couplings(n);
    if (relation != nullptr) apply_karplus_relation(*relation, n, Phi, Theta, ResidueName, JCcalcMatrix);
    const std::string path = output_path(folder, messages::kCouplingTableFile);
    write_output_file(path.c_str(), [n](std::FILE* out) { write_coupling_table(out, store_coupling_rows(n)); });
}

}  // namespace quelvar
