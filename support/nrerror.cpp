#include "support/nrerror.h"

#include <cstdio>
#include <cstdlib>

#include "support/end_run.h"
#include "support/messages.h"

namespace quelvar {

void nrerror(const char* text)
{
    std::fputs(messages::kAllocationFirst, stderr);
    std::fprintf(stderr, "%s\n", text);
    std::fputs(messages::kExiting, stderr);
    end_run(1);
}

}  // namespace quelvar
