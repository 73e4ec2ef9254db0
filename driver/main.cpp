// Quelvar: backbone torsions, scalar couplings and order parameters of one
// protein structure. main reads the command line; run_command carries it
// out (run_structure orders the stages of the run itself).

#include "driver/command.h"
#include "driver/command_line.h"

int main(int argc, char** argv) { return quelvar::run_command(quelvar::parse_command_line(argc, argv)); }
