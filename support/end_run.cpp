#include "support/end_run.h"

#include <cstdio>
#include <cstdlib>

namespace quelvar {

namespace {
EndRunHandler end_run_handler = nullptr;
}

void end_run(int status)
{
    if (end_run_handler != nullptr) {
        std::fflush(stderr);
        end_run_handler(status);
    }
    std::exit(status);
}

void set_end_run_handler(EndRunHandler handler) { end_run_handler = handler; }

EndRunHandler current_end_run_handler() { return end_run_handler; }

}  // namespace quelvar
