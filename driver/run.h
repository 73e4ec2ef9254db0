#pragma once
// One run over one structure file: the program's whole sequence of stages.

#include <functional>

#include "prediction/couplings.h"
#include "prediction/karplus.h"
#include "prediction/order_parameters.h"

namespace quelvar {

// The tables of a run as they are written: the rows of "Jc_pred.tab" and
// S2 (offset arrays over rows 1..residueCount; S2 before the file's shift).
using TableInspector = std::function<void(const CouplingRows& rows, const float* s2)>;

struct RunOptions {
    const char* path = nullptr;          // the structure file the reading passes read
    const char* outputFolder = nullptr;  // where both tables go; null: the working directory
    ContactSumsMethod sums = ContactSumsMethod::Fast;
    int threads = 0;                           // threads of the contact sums; 0: default_thread_count()
    const KarplusRelation* karplus = nullptr;  // column 1 of "Jc_pred.tab"; null: the program's own relation
    TableInspector inspectTables;              // called once both tables are written (--annotate)
};

// Sizing, allocation of the store, reading, torsions, couplings, order
// parameters, both tables, release. A failure ends the run through end_run
// after its message.
void run_structure(const RunOptions& options);

}  // namespace quelvar
