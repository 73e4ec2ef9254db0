#pragma once
// For the tests that watch a failing process (death tests).

#include <cstdlib>

#include "support/failure.h"

namespace quelvar {

// Runs body as main runs the program: a Failure it throws ends the process
// with the failure's text on standard error and its status.
template <typename Body>
void as_program(Body body)
{
    try {
        body();
    } catch (const Failure& failure) {
        std::exit(report_failure(failure));
    }
}

}  // namespace quelvar
