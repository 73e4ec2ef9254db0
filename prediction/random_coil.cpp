#include "prediction/random_coil.h"

#include <cstring>

namespace quelvar {

namespace {

struct BaseValue {
    const char* residue;
    float value;  // single precision, widened where it is used
};

constexpr BaseValue kBaseValues[] = {
    {"ALA", 35.0f}, {"ARG", 34.3f}, {"ASN", 36.4f}, {"ASP", 36.4f}, {"GLN", 34.3f}, {"GLU", 34.3f},
    {"HIS", 33.6f}, {"ILE", 33.7f}, {"LEU", 34.3f}, {"LYS", 34.3f}, {"PHE", 33.6f}, {"PRO", 33.0f},
    {"SER", 37.4f}, {"THR", 37.3f}, {"TYR", 33.6f}, {"VAL", 33.6f},
};

}  // namespace

void calcJcCaCbFree(int n, char* const* residueName, float* table)
{
    for (int i = 1; i <= n; ++i) table[i] = 0.0f;
    for (int i = 1; i <= n; ++i)
        for (const BaseValue& base : kBaseValues)
            if (std::strcmp(residueName[i], base.residue) == 0) table[i] = base.value;
}

}  // namespace quelvar
