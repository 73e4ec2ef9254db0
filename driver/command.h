#pragma once
// The program behind the command line: the classic run, or the input layer's
// selected records through the same run, then --write-input and warnings.

#include "driver/command_line.h"

namespace quelvar {

// Carries out command and returns the exit status. A failed run throws a
// Failure (main writes its text and returns its status).
int run_command(const CommandLine& command);

}  // namespace quelvar
