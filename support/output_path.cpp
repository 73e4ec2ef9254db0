#include "support/output_path.h"

namespace quelvar {

std::string output_path(const char* folder, const char* name)
{
    if (folder == nullptr || *folder == '\0') return name;
    std::string path = folder;
    if (path.back() != '/') path += '/';
    return path + name;
}

}  // namespace quelvar
