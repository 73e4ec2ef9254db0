#pragma once

namespace quelvar {

// Fatal report of the array library: three lines on standard error, then
// exit status 1. Used for every allocation that cannot be satisfied.
[[noreturn]] void nrerror(const char* text);

}  // namespace quelvar
