#pragma once
// How many threads a run uses.

namespace quelvar {

// The CPUs this process may run on (its affinity mask), at least 1.
int available_cpus();

// Threads of a run: QUELVAR_THREADS when it holds a whole number from 1 on
// (bounded as below), else available_cpus(). The results never depend on it.
int default_thread_count();

// A number of threads asked for (from 1), bounded by available_cpus() times
// 4, so that a typo cannot start thousands (each with its own tables).
int bounded_thread_count(long long requested);

}  // namespace quelvar
