// The whole run of Quelvar with the literal all-pairs contact sums: the
// baseline the benchmark times the program against. Same tables, same bits.

#include <cstdio>

#include "driver/run.h"
#include "support/failure.h"
#include "support/messages.h"

int main(int argc, char** argv)
{
    using namespace quelvar;
    if (argc < 2) {
        std::fputs(messages::kUsage, stderr);
        return 1;
    }
    RunOptions options;
    options.sums = ContactSumsMethod::Literal;
    try {
        run_structure(Source::file(argv[1]), options);
    } catch (const Failure& failure) {
        return report_failure(failure);
    }
    return 0;
}
