#pragma once
// Where the output tables go: the working directory, or a folder given on
// the command line.

#include <string>

namespace quelvar {

// name itself when folder is null or empty, else folder/name.
std::string output_path(const char* folder, const char* name);

}  // namespace quelvar
