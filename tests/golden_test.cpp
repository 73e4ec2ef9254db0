// Every real structure with expected tables: both files byte for byte.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// The sign of a NaN is the processor's choice: "-nan" and "nan" compare equal.
std::string without_nan_sign(std::string text)
{
    for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at))
        text.replace(at, 4, " nan");
    return text;
}

std::vector<std::string> golden_names()
{
    std::vector<std::string> names;
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) return {"(no shared folder)"};
    for (const auto& entry : fs::directory_iterator(shared / "golden"))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class Golden : public ::testing::TestWithParam<std::string> {};

TEST_P(Golden, BothTablesByteForByte)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures to compare";
    const fs::path expected = shared / "golden" / GetParam();
    const fs::path structure = shared / "data" / (GetParam() + ".pdb");
    ASSERT_TRUE(fs::exists(structure)) << structure;

    TempDir dir;
    const testing::RunResult run = testing::run_quelvar(dir.path(), {structure.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(testing::only_warnings(run.err, structure.string())) << run.err;
    for (const char* file : {"Jc_pred.tab", "order_parameters.out"}) {
        const std::string got = without_nan_sign(read_file(dir / file));
        const std::string want = without_nan_sign(read_file(expected / file));
        EXPECT_TRUE(got == want) << file << " differs from " << (expected / file);
    }
}

INSTANTIATE_TEST_SUITE_P(Structures, Golden, ::testing::ValuesIn(golden_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace quelvar
