// The built program in a temporary folder: messages, exit statuses and files.

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::atom_line;
using testing::no_output_files;
using testing::read_file;
using testing::run_quelvar;
using testing::TempDir;
using testing::write_file;

const fs::path kExample = fs::path(QUELVAR_SOURCE_DIR) / "examples" / "peptide.pdb";

TEST(Run, WithoutArgumentPrintsUsage)
{
    TempDir dir;
    const auto run = run_quelvar(dir.path(), {});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "INFO: pdb format input required!\nex.)\n> Quelvar 1ubq.pdb\n");
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Run, MissingFileFailsInFirstScan)
{
    TempDir dir;
    const auto run = run_quelvar(dir.path(), {"no-such.pdb"});
    EXPECT_EQ(run.status, 1);
    // The first line names the source file and line of the failing open: the
    // line of the call in read_maxSerialNum. The second names path and reason.
    const std::string source = testing::read_file(std::string(QUELVAR_SOURCE_DIR) + "/pdb/read_pdb.cpp");
    const std::size_t function = source.find("int read_maxSerialNum(const Source& source)");
    const std::size_t call = source.find("open_first_pass(source)", function);
    ASSERT_NE(call, std::string::npos);
    const long line = 1 + std::count(source.begin(), source.begin() + static_cast<long>(call), '\n');
    EXPECT_EQ(run.err, "ERROR> pdb/read_pdb.cpp (line " + std::to_string(line) +
                           "): Error opening pdb file.\nERROR> no-such.pdb: No such file or directory\n");
    EXPECT_TRUE(no_output_files(dir.path()));
}

struct UnusableCase {
    const char* name;
    std::string text;
    const char* reason;
};

class UnusableInput : public ::testing::TestWithParam<UnusableCase> {};

TEST_P(UnusableInput, OneLineMessageNamingFileAndNoOutput)
{
    TempDir dir;
    write_file(dir / "in.pdb", GetParam().text);
    const auto run = run_quelvar(dir.path(), {"in.pdb"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("ERROR> in.pdb: ") + GetParam().reason + "\n");
    EXPECT_TRUE(no_output_files(dir.path()));
}

const char* const kNoSerial =
    "no ATOM record with a serial number of at least 1 before the end of the file or a bare TER line.";
const char* const kNoResidue = "no ATOM record with a residue number of at least 1.";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusableInput,
    ::testing::Values(UnusableCase{"Empty", "", kNoSerial},
                      UnusableCase{"OnlyHetatm", "HETATM    1  O   HOH A   1       0.000   0.000   0.000\n", kNoSerial},
                      UnusableCase{"TerFirst", "TER\n" + atom_line(1, " CA ", "ALA", 1, 0, 0, 0), kNoSerial},
                      UnusableCase{"SerialsWithoutDigits", "ATOM  *****  CA  ALA A   1       0.000   0.000   0.000\n",
                                   kNoSerial},
                      UnusableCase{"OnlyNegativeResidues", atom_line(1, " P  ", " DA", -73, 0, 0, 0), kNoResidue}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return info.param.name; });

TEST(Run, ExampleWritesBothTablesAndNothingElse)
{
    TempDir dir;
    const auto run = run_quelvar(dir.path(), {kExample.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    const fs::path expected = fs::path(QUELVAR_SOURCE_DIR) / "examples" / "expected";
    EXPECT_EQ(read_file(dir / "Jc_pred.tab"), read_file(expected / "Jc_pred.tab"));
    EXPECT_EQ(read_file(dir / "order_parameters.out"), read_file(expected / "order_parameters.out"));
}

TEST(Run, ExistingTablesAreReplaced)
{
    TempDir dir;
    write_file(dir / "Jc_pred.tab", std::string(100000, 'x'));
    write_file(dir / "order_parameters.out", std::string(100000, 'x'));
    ASSERT_EQ(run_quelvar(dir.path(), {kExample.string()}).status, 0);
    EXPECT_EQ(read_file(dir / "Jc_pred.tab").find('x'), std::string::npos);
    EXPECT_EQ(read_file(dir / "order_parameters.out").find('x'), std::string::npos);
}

struct OutputFailure {
    const char* name;
    const char* file;
    bool as_directory;  // otherwise a link to /dev/full
    const char* message;
};

class OutputFailures : public ::testing::TestWithParam<OutputFailure> {};

TEST_P(OutputFailures, EndWithReportAndStatusOne)
{
    TempDir dir;
    const OutputFailure& c = GetParam();
    if (c.as_directory)
        fs::create_directory(dir / c.file);
    else
        fs::create_symlink("/dev/full", dir / c.file);
    const auto run = run_quelvar(dir.path(), {kExample.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
    EXPECT_EQ(run.out, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputFailures,
    ::testing::Values(
        OutputFailure{"CouplingTableOnFullDisk", "Jc_pred.tab", false,
                      "run-time error...\nError writing file 'Jc_pred.tab'.\n...now exiting to system...\n"},
        OutputFailure{"OrderParametersOnFullDisk", "order_parameters.out", false,
                      "run-time error...\nError writing file 'order_parameters.out'.\n...now exiting to system...\n"},
        OutputFailure{"CouplingTableIsDirectory", "Jc_pred.tab", true,
                      "run-time errror...\n'Jc_pred.tab' - There is no such file!\n...now exiting to system...\n"},
        OutputFailure{"OrderParametersIsDirectory", "order_parameters.out", true,
                      "run-time errror...\n'order_parameters.out' - There is no such file!\n"
                      "...now exiting to system...\n"}),
    [](const ::testing::TestParamInfo<OutputFailure>& info) { return info.param.name; });

TEST(Run, UnwritableWorkingDirectory)
{
    if (geteuid() == 0) GTEST_SKIP() << "root can write into any folder";
    TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const auto run = run_quelvar(dir.path(), {kExample.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "run-time errror...\n'Jc_pred.tab' - There is no such file!\n...now exiting to system...\n");
}

}  // namespace
}  // namespace quelvar
