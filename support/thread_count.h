#pragma once
// How many threads a run uses.

namespace quelvar {

// The CPUs this process may run on (its affinity mask), at least 1.
int available_cpus();

// Threads of a run: QUELVAR_THREADS when it holds a whole number from 1 on
// (capped at available_cpus() times 4, so a typo cannot start thousands),
// else available_cpus(). The results never depend on it.
int default_thread_count();

}  // namespace quelvar
