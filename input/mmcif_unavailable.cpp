// The mmCIF reader of a build without gemmi's headers: an mmCIF file is
// recognised, and refused with a message that says how to get the reader,
// instead of being read as PDB text that holds no ATOM record.

#include <cstdio>
#include <string>

#include "input/atom_records.h"
#include "support/failure.h"
#include "support/messages.h"

namespace quelvar::input {

void parse_mmcif_atoms(std::string_view, const char* path, std::vector<AtomRecord>&, RecordGroups*)
{
    fail(FailureKind::Input, messages::kErrorLine, path, messages::kMmcifNotBuilt);
}

}  // namespace quelvar::input
