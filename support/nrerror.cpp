#include "support/nrerror.h"

#include <string>

#include "support/failure.h"
#include "support/messages.h"

namespace quelvar {

void nrerror(const char* text)
{
    throw Failure(FailureKind::Memory, std::string(messages::kAllocationFirst) + text + "\n" + messages::kExiting);
}

}  // namespace quelvar
