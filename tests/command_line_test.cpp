// The command line: options, their errors, and what each option changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::no_output_files;
using testing::read_file;
using testing::run_quelvar;
using testing::TempDir;
using testing::write_file;

const std::string kExample = (fs::path(QUELVAR_SOURCE_DIR) / "examples" / "peptide.pdb").string();
const fs::path kExpected = fs::path(QUELVAR_SOURCE_DIR) / "examples" / "expected";

struct CommandCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string out;  // expected start of standard output
    std::string err;  // expected standard error, whole
};

class Commands : public ::testing::TestWithParam<CommandCase> {};

TEST_P(Commands, StatusOutputAndNoTables)
{
    const CommandCase& c = GetParam();
    TempDir dir;
    const auto run = run_quelvar(dir.path(), c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.err);
    EXPECT_TRUE(no_output_files(dir.path()));
}

const std::string kHint = "\nTry 'Quelvar --help' for more information.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, Commands,
    ::testing::Values(
        CommandCase{"Help", {"--help"}, 0, "Usage: Quelvar [OPTION]... FILE\n", ""},
        CommandCase{"ShortHelpAfterAFile", {kExample, "-h"}, 0, "Usage: Quelvar [OPTION]... FILE\n", ""},
        CommandCase{"Version", {"--version"}, 0, "Quelvar " QUELVAR_VERSION "\n", ""},
        CommandCase{"ShortVersion", {"-V"}, 0, "Quelvar " QUELVAR_VERSION "\n", ""},
        CommandCase{
            "OptionsWithoutFile", {"-q"}, 1, "", "INFO: pdb format input required!\nex.)\n> Quelvar 1ubq.pdb\n"},
        CommandCase{"UnknownOption", {"--bogus", kExample}, 2, "", "Quelvar: unknown option '--bogus'" + kHint},
        CommandCase{"UnknownShortOption", {kExample, "-x"}, 2, "", "Quelvar: unknown option '-x'" + kHint},
        CommandCase{"MissingValue", {kExample, "--model"}, 2, "", "Quelvar: option '--model' needs a value" + kHint},
        CommandCase{"ModelNotANumber",
                    {"--model", "abc", kExample},
                    2,
                    "",
                    "Quelvar: invalid value 'abc' of option '--model'" + kHint},
        CommandCase{"ModelWithTrailingText",
                    {"--model=1x", kExample},
                    2,
                    "",
                    "Quelvar: invalid value '1x' of option '--model'" + kHint},
        CommandCase{"UnknownHydrogenNames",
                    {"--hydrogen-names", "xyz", kExample},
                    2,
                    "",
                    "Quelvar: invalid value 'xyz' of option '--hydrogen-names'" + kHint},
        CommandCase{
            "ValueOnAFlag", {"--quiet=yes", kExample}, 2, "", "Quelvar: option '--quiet' takes no value" + kHint},
        CommandCase{"ValueOnAddHydrogens",
                    {"--add-hydrogens=yes", kExample},
                    2,
                    "",
                    "Quelvar: option '--add-hydrogens' takes no value" + kHint},
        CommandCase{"TwoFiles",
                    {kExample, kExample},
                    2,
                    "",
                    "Quelvar: one structure file only: '" + kExample + "' is a second one" + kHint},
        CommandCase{"MissingOutputFolder",
                    {"-o", "no-such-folder", kExample},
                    1,
                    "",
                    "ERROR> no-such-folder: the output folder does not exist\n"},
        CommandCase{"OutputFolderIsAFile",
                    {"-o", kExample, kExample},
                    1,
                    "",
                    "ERROR> " + kExample + ": the output folder is not a folder\n"}),
    [](const ::testing::TestParamInfo<CommandCase>& param) { return param.param.name; });

// Options and the file in any order; -o puts both tables into the folder
// and nothing into the working directory; the tables are the classic ones.
TEST(OutputFolder, BothTablesInTheFolderInAnyOrder)
{
    TempDir dir;
    fs::create_directory(dir / "out");
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-o", "out", kExample},
                                                 {kExample, "--output-dir=out", "-q"},
                                                 {"-q", "--output-dir", "out/", "--", kExample}}) {
        fs::remove(dir / "out" / "Jc_pred.tab");
        const auto run = run_quelvar(dir.path(), args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(read_file(dir / "out" / "Jc_pred.tab"), read_file(kExpected / "Jc_pred.tab"));
        EXPECT_EQ(read_file(dir / "out" / "order_parameters.out"), read_file(kExpected / "order_parameters.out"));
        EXPECT_TRUE(no_output_files(dir.path()));
    }
}

// "-" reads standard input; after "--" a name that starts with '-' is a file.
TEST(InputFile, DashIsStandardInputAndDoubleDashEndsOptions)
{
    TempDir dir;
    write_file(dir / "-peptide.pdb", read_file(kExample));
    for (const auto& [args, input] :
         {std::pair<std::vector<std::string>, std::string>{{"-"}, kExample}, {{"--", "-peptide.pdb"}, ""}}) {
        const auto run = run_quelvar(dir.path(), args, input);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(read_file(dir / "Jc_pred.tab"), read_file(kExpected / "Jc_pred.tab"));
        EXPECT_EQ(read_file(dir / "order_parameters.out"), read_file(kExpected / "order_parameters.out"));
    }
}

// --write-input writes the records the passes read; a classic run of that
// file gives the same tables, also for a file with records after a bare TER.
TEST(WriteInput, ClassicRecordsGiveTheSameTables)
{
    TempDir dir;
    std::string text =
        "HEADER    TEST\n" + read_file(kExample) + "TER\n" + testing::atom_line(900, " CA ", "XYZ", 40, 1, 2, 3) + "\n";
    write_file(dir / "in.pdb", text);
    const auto run = run_quelvar(dir.path(), {"in.pdb", "--write-input", "records.pdb", "-o", "."});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string records = read_file(dir / "records.pdb");
    EXPECT_EQ(records.find("HEADER"), std::string::npos);
    EXPECT_EQ(records.find("XYZ"), std::string::npos);  // after the bare TER: not read
    const std::string tables = read_file(dir / "Jc_pred.tab") + read_file(dir / "order_parameters.out");
    fs::create_directory(dir / "again");
    ASSERT_EQ(run_quelvar(dir / "again", {"../records.pdb"}).status, 0);
    EXPECT_EQ(read_file(dir / "again" / "Jc_pred.tab") + read_file(dir / "again" / "order_parameters.out"), tables);
}

}  // namespace
}  // namespace quelvar
