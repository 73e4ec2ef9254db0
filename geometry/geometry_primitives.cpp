#include "geometry/geometry_primitives.h"

#include <cmath>

namespace quelvar {

namespace {

// Every operation below is a single-precision operation rounded on its own
// (the build forbids contraction into fused multiply-adds); sums of three
// terms are grouped (first + second) + third. The printed digits depend on it.

Coord difference(const Coord& a, const Coord& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

Coord cross(const Coord& u, const Coord& w)
{
    return {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
}

float dot(const Coord& u, const Coord& w) { return (u.x * w.x + u.y * w.y) + u.z * w.z; }

// Square root in double precision, rounded back to single.
float norm(const Coord& u) { return static_cast<float>(std::sqrt(static_cast<double>(dot(u, u)))); }

}  // namespace

float dist(const Coord& a, const Coord& b)
{
    const Coord d = difference(a, b);
    return norm(d);
}

float calcDihead(Coord p1, Coord p2, Coord p3, Coord p4)
{
    const Coord b1 = difference(p1, p2);
    const Coord b2 = difference(p2, p3);
    const Coord b3 = difference(p3, p4);

    // Normals of the planes p1-p2-p3 and p2-p3-p4.
    const Coord m1 = cross(b1, b2);
    const Coord m2 = cross(b2, b3);

    const float d = dot(m1, m2);
    const float normProduct = norm(m1) * norm(m2);
    float q = d / normProduct;
    // Rounding can push the cosine of an (almost) planar torsion just past
    // +-1, where the arc cosine has no value; such a torsion is 0 or 180.
    // A NaN (a zero normal: coincident or collinear points) passes through.
    if (q > 1.0f) q = 1.0f;
    if (q < -1.0f) q = -1.0f;
    const float alpha = static_cast<float>(std::acos(static_cast<double>(q)));

    // The side of the m1 plane on which the chain turns gives the sign; a
    // sign value that is not above zero (also exactly zero) gives -alpha.
    const Coord t = cross(m2, m1);
    const float s = dot(t, b2);
    const float signedAlpha = s > 0.0f ? alpha : -alpha;

    return (signedAlpha * 180.0f) / PI;
}

float radian(float degrees) { return (PI * degrees) / 180.0f; }

}  // namespace quelvar
