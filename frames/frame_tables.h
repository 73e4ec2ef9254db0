#pragma once
// The program's two tables written from the values of one frame.

#include <string>
#include <vector>

#include "frames/prepared_structure.h"

namespace quelvar::frames {

// "Jc_pred.tab" and then "order_parameters.out" in folder (the working
// directory when empty), byte for byte as the program writes them for the
// same values: the program's writers, opened and closed through the
// program's checked opening. residueNames: rows 1..n at index r - 1; values
// as compute() fills them for n rows. A file that cannot be written throws
// Failure with the program's report.
void write_frame_tables(const std::string& folder, const std::vector<std::string>& residueNames,
                        const FrameValues& values);

}  // namespace quelvar::frames
