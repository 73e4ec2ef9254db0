#include "input/glycine_sides.h"

#include <cmath>

#include "pdb/atom_names.h"

namespace quelvar::input {

namespace {

Point minus(const Point& a, const Point& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

}  // namespace

double cb_side(const Point& n, const Point& ca, const Point& c, const Point& point)
{
    const Point u = minus(n, ca), v = minus(c, ca), h = minus(point, ca);
    const Point normal = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    return normal.x * h.x + normal.y * h.y + normal.z * h.z;
}

int cb_side_hydrogen(const Point& n, const Point& ca, const Point& c, const Point& a, const Point& b)
{
    const double sideA = cb_side(n, ca, c, a), sideB = cb_side(n, ca, c, b);
    if (!std::isfinite(sideA) || !std::isfinite(sideB) || sideA == sideB) return -1;
    return sideA > sideB ? 0 : 1;
}

NamedSide named_side(std::string_view name)
{
    using namespace atom_names;
    if (name == kGlycineAlphaHydrogen || name == kPdbGlycineAlphaHydrogen3 || name == kAlphaHydrogen ||
        name == kGlycineAlphaHydrogenOld)
        return NamedSide::CbSide;
    if (name == kGlycineSecondAlphaHydrogen || name == kGlycineSecondAlphaHydrogenOld) return NamedSide::OtherSide;
    return NamedSide::None;
}

std::string_view name_without_positions(std::string_view name)
{
    return name == atom_names::kPdbGlycineAlphaHydrogen3 ? std::string_view(kCbSideName, 4) : name;
}

}  // namespace quelvar::input
