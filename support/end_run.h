#pragma once
// Every failure ends the run through end_run, after its message is written.

namespace quelvar {

// Ends the process with status. A driver that runs the stages inside a
// longer-lived process (the fuzzing harness) installs a handler that leaves
// the failed run by an exception instead; the handler must not return.
[[noreturn]] void end_run(int status);

using EndRunHandler = void (*)(int status);
void set_end_run_handler(EndRunHandler handler);
EndRunHandler current_end_run_handler();

}  // namespace quelvar
