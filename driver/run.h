#pragma once
// One run over one structure file: the program's whole sequence of stages.

#include "prediction/order_parameters.h"

namespace quelvar {

struct RunOptions {
    const char* path = nullptr;          // the structure file the reading passes read
    const char* outputFolder = nullptr;  // where both tables go; null: the working directory
    ContactSumsMethod sums = ContactSumsMethod::Fast;
    int threads = 0;  // threads of the contact sums; 0: default_thread_count()
};

// Sizing, allocation of the store, reading, torsions, couplings, order
// parameters, both tables, release. A failure throws a Failure.
void run_structure(const RunOptions& options);

}  // namespace quelvar
