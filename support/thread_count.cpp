#include "support/thread_count.h"

#include <sched.h>

#include <cstdlib>
#include <thread>

namespace quelvar {

int available_cpus()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
        const int count = CPU_COUNT(&mask);
        if (count > 0) return count;
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    return hardware == 0 ? 1 : static_cast<int>(hardware);
}

int default_thread_count()
{
    const int cpus = available_cpus();
    if (const char* text = std::getenv("QUELVAR_THREADS"); text != nullptr && *text != '\0') {
        char* end = nullptr;
        const long requested = std::strtol(text, &end, 10);
        if (*end == '\0' && requested >= 1) return bounded_thread_count(requested);
    }
    return cpus;
}

int bounded_thread_count(long long requested)
{
    const long long bound = 4LL * available_cpus();
    return static_cast<int>(requested < 1 ? 1 : requested > bound ? bound : requested);
}

}  // namespace quelvar
