#include "prediction/karplus.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "pdb/atom_names.h"
#include "store/records.h"

namespace quelvar {

namespace {

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

const KarplusRelation* find_karplus_relation(std::string_view name)
{
    for (const KarplusRelation& relation : kKarplusRelations)
        if (same_name(relation.name, name)) return &relation;
    return nullptr;
}

bool is_own_relation(const KarplusRelation& relation) { return &relation == &kKarplusRelations[0]; }

float karplus_coupling(const KarplusRelation& relation, float phi, float theta, const char* residueName)
{
    if (is_own_relation(relation)) return static_cast<float>(coupling_value(1, phi, 0.0f, theta, 0.0f));
    const float angle = relation.angle == CouplingAngle::phi ? phi : theta;
    if (angle == DEFAULTVALUE || std::strcmp(residueName, atom_names::kProline) == 0) return DEFAULTVALUE;
    const double x = (static_cast<double>(angle) + relation.phase) * (std::numbers::pi / 180.0);
    const double cosine = std::cos(x);
    return static_cast<float>(((cosine * relation.a) * cosine + cosine * relation.b) + relation.c);
}

void apply_karplus_relation(const KarplusRelation& relation, int n, const float* phi, const float* theta,
                            char* const* residueName, float* const* couplings)
{
    if (is_own_relation(relation)) return;
    for (int i = 1; i <= n; ++i) couplings[i][1] = karplus_coupling(relation, phi[i], theta[i], residueName[i]);
}

}  // namespace quelvar
