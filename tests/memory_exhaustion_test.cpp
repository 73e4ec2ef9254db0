// Memory that cannot be had: every allocator of the store and of the array
// library ends the run with its own message and status 1. The address space
// of the dying child is limited, so the failures are real ones.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "store/structure_store.h"
#include "support/nr_arrays.h"
#include "tests/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUELVAR_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELVAR_ADDRESS_SANITIZER 1
#endif
#endif

namespace quelvar {
namespace {

constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

void limit_address_space()
{
    const rlimit limit{kAddressSpace, kAddressSpace};
    setrlimit(RLIMIT_AS, &limit);
}

class MemoryExhaustion : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef QUELVAR_ADDRESS_SANITIZER
        GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    }
};

const char* const kReport = "^Numerical Recipes run-time error...\n";

TEST_F(MemoryExhaustion, EachAllocatorReportsWithItsOwnText)
{
    struct Case {
        const char* what;
        void (*allocate)();
        std::string message;
    };
    const Case cases[] = {
        {"vector", [] { vector(1, 400'000'000); },
         std::string(kReport) + "allocation failure in vector\\(\\)\n...now exiting to system...\n$"},
        {"matrix rows", [] { matrix(1, 200'000'000, 1, 1); },
         std::string(kReport) + "allocation failure 1 in matrix\\(\\)\n"},
        {"matrix elements", [] { matrix(1, 2, 1, 400'000'000); },
         std::string(kReport) + "allocation failure 2 in matrix\\(\\)\n"},
        {"residue names, rows", [] { char2D(1, 200'000'000, 1, 4); },
         std::string(kReport) + "allocation failure 1 in matrix\\(\\)\n"},
        {"residue names, characters", [] { char2D(1, 2, 1, 2'000'000'000); },
         std::string(kReport) + "allocation failure 2 in matrix\\(\\)\n"},
        {"atom table", [] { allocation_structure(1, 50'000'000); }, "^allocation failure in ivector\n$"},
        {"coordinate table", [] { allocation_Coord(1, 100'000'000); }, "^allocation failure in ivector\n$"},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(as_program([&] {
                        limit_address_space();
                        c.allocate();
                    }),
                    ::testing::ExitedWithCode(1), c.message)
            << c.what;
    }
}

TEST_F(MemoryExhaustion, RunWithTooLittleMemoryForItsAtomTable)
{
    // Serial zzzzz asks for an atom table of 87,440,031 entries (2.4 GB).
    testing::TempDir dir;
    testing::write_file(dir / "in.pdb", "ATOM  zzzzz  CA  ALA A   1       0.000   0.000   0.000\n");
    const auto run = testing::run_program(
        "/bin/bash", {"-c", "ulimit -v 1048576 && exec '" QUELVAR_EXECUTABLE "' in.pdb"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "allocation failure in ivector\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "Jc_pred.tab"));
}

}  // namespace
}  // namespace quelvar
