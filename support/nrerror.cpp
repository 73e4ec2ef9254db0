#include "support/nrerror.h"

#include <cstdio>
#include <cstdlib>

namespace quelvar {

void nrerror(const char* text)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", text);
    std::fprintf(stderr, "...now exiting to system...\n");
    std::exit(1);
}

}  // namespace quelvar
