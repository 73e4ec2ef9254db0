// Quelvar: backbone torsions, scalar couplings and order parameters of one
// protein structure. main reads the command line and has run_command carry
// it out (run_structure orders the stages of the run itself); a failure
// comes back as a Failure, whose text goes to standard error as it stands
// and whose status ends the process.

#include "driver/command.h"
#include "driver/command_line.h"
#include "support/failure.h"

int main(int argc, char** argv)
{
    try {
        return quelvar::run_command(quelvar::parse_command_line(argc, argv));
    } catch (const quelvar::Failure& failure) {
        return quelvar::report_failure(failure);
    }
}
