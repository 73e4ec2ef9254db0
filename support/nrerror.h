#pragma once

namespace quelvar {

// Fatal report of the array library: throws a Failure (kind Memory, status
// 1) whose text is three lines, the first "Numerical Recipes run-time
// error...". Used for every allocation that cannot be satisfied.
[[noreturn]] void nrerror(const char* text);

}  // namespace quelvar
