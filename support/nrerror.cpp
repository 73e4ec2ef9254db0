#include "support/nrerror.h"

#include <cstdio>
#include <cstdlib>

#include "support/end_run.h"

namespace quelvar {

void nrerror(const char* text)
{
    std::fprintf(stderr, "Numerical Recipes run-time error...\n");
    std::fprintf(stderr, "%s\n", text);
    std::fprintf(stderr, "...now exiting to system...\n");
    end_run(1);
}

}  // namespace quelvar
