// Quelvar: backbone torsions, scalar couplings and order parameters of one
// protein structure. main reads the command line and hands the run to
// run_structure, which orders the stages.

#include <cstdio>

#include "driver/run.h"
#include "support/messages.h"

int main(int argc, char** argv)
{
    using namespace quelvar;

    if (argc < 2) {
        std::fputs(messages::kUsage, stderr);
        return 1;
    }
    RunOptions options;
    options.path = argv[1];
    run_structure(options);
    return 0;
}
