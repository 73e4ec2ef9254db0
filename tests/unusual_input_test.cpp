// Bad and strange input, end to end: every case ends either in correct
// tables and status 0, or in a clear message, status 1 and no table.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::run_quelvar;
using testing::TempDir;
using testing::write_file;

const fs::path kExampleDir = fs::path(QUELVAR_SOURCE_DIR) / "examples";

std::string example_text() { return read_file(kExampleDir / "peptide.pdb"); }

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, stop - start));
        start = stop;
    }
    return lines;
}

std::string join(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// Applies edit to every line of the example.
template <typename Edit>
std::string edited_example(Edit edit)
{
    std::vector<std::string> lines = lines_of(example_text());
    for (std::string& line : lines) edit(line);
    return join(lines);
}

enum class Outcome {
    SameAsExample,  // status 0, both tables byte for byte those of the example
    SameCouplings,  // status 0, the coupling table of the example; S2 may differ
    Succeeds,       // status 0, both tables written
    Fails,          // status 1, the message, no table
};

// The text of a case, made when the case runs: some are tens of megabytes,
// which every process of the test binary (one per case) would otherwise
// build at its start.
class CaseText {
public:
    CaseText(std::string text) : make_([text = std::move(text)] { return text; }) {}
    CaseText(const char* text) : CaseText(std::string(text)) {}
    template <class Make, class = std::enable_if_t<std::is_invocable_r_v<std::string, Make>>>
    CaseText(Make make) : make_(std::move(make))
    {
    }
    std::string operator()() const { return make_(); }

private:
    std::function<std::string()> make_;
};

struct InputCase {
    const char* name;
    CaseText text;
    Outcome outcome;
    std::string message;  // for Fails: the whole of standard error
};

class UnusualInput : public ::testing::TestWithParam<InputCase> {};

TEST_P(UnusualInput, EndsInTablesOrInAMessage)
{
    const InputCase& c = GetParam();
    TempDir dir;
    write_file(dir / "in.pdb", c.text());
    const auto run = run_quelvar(dir.path(), {"in.pdb"});
    if (c.outcome == Outcome::Fails) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.message);
        EXPECT_FALSE(fs::exists(dir / "Jc_pred.tab"));
        EXPECT_FALSE(fs::exists(dir / "order_parameters.out"));
        return;
    }
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(testing::only_warnings(run.err, "in.pdb")) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_TRUE(fs::exists(dir / "order_parameters.out"));
    if (c.outcome == Outcome::SameAsExample || c.outcome == Outcome::SameCouplings) {
        EXPECT_EQ(read_file(dir / "Jc_pred.tab"), read_file(kExampleDir / "expected" / "Jc_pred.tab"));
    }
    if (c.outcome == Outcome::SameAsExample) {
        EXPECT_EQ(read_file(dir / "order_parameters.out"),
                  read_file(kExampleDir / "expected" / "order_parameters.out"));
    }
}

const std::string kNoAtom =
    "ERROR> in.pdb: no ATOM record with a serial number of at least 1 before the end of the file or a bare TER "
    "line.\n";

std::string binary_garbage()
{
    std::string text;
    for (int i = 0; i < 20000; ++i) text += static_cast<char>((i * 7919 + i / 256) % 256);
    return text;
}

std::string many_models(int models)
{
    const std::string atoms = edited_example([](std::string& line) {
        if (line.rfind("ATOM", 0) != 0) line.clear();
    });
    std::string text;
    for (int m = 1; m <= models; ++m) text += "MODEL     " + std::to_string(m) + "\n" + atoms + "ENDMDL\n";
    return text + "END\n";
}

std::string reversed_example()
{
    std::vector<std::string> lines = lines_of(example_text());
    return join(std::vector<std::string>(lines.rbegin(), lines.rend()));
}

// Pads ATOM lines to exactly width columns, with fill in the columns past 78.
std::string padded_example(std::size_t width, char fill)
{
    return edited_example([=](std::string& line) {
        if (line.rfind("ATOM", 0) != 0) return;
        line.pop_back();
        line += std::string(width - line.size(), fill) + "\n";
    });
}

std::string example_with_serial(int index, const std::string& serial)
{
    int atom = 0;
    return edited_example([&](std::string& line) {
        if (line.rfind("ATOM", 0) == 0 && ++atom == index) line.replace(6, 5, serial);
    });
}

const std::string kCa = "ATOM      1  CA  ALA A   1       1.000   2.000   3.000  1.00  0.00           C\n";
const std::string kN2 = "ATOM      3  N   GLY A   2       2.000   2.000   3.000  1.00  0.00           N\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, UnusualInput,
    ::testing::Values(
        InputCase{"Empty", "", Outcome::Fails, kNoAtom},
        InputCase{"OnlyHetatm", "HETATM    1  O   HOH A   1       0.000   0.000   0.000\n", Outcome::Fails, kNoAtom},
        InputCase{"TerFirst", "TER\n" + example_text(), Outcome::Fails, kNoAtom},
        InputCase{"BinaryData", binary_garbage(), Outcome::Fails, kNoAtom},
        InputCase{"NulBytesInUnreadColumns", edited_example([](std::string& line) {
                      if (line.rfind("ATOM", 0) == 0) line[21] = '\0';
                  }),
                  Outcome::SameAsExample, ""},
        InputCase{"NulByteInAnAtomName",
                  kCa + std::string("ATOM      2 \0CA  ALA A   2       0.000   0.000   0.000\n", 55), Outcome::Succeeds,
                  ""},
        InputCase{"TenMegabyteLineWithoutLineFeed", [] { return example_text() + std::string(10'000'000, 'x'); },
                  Outcome::SameAsExample, ""},
        InputCase{"TenMegabyteLineInTheMiddle",
                  [] { return "REMARK" + std::string(10'000'000, ' ') + "\n" + example_text(); },
                  Outcome::SameAsExample, ""},
        InputCase{"CrlfLineEnds", edited_example([](std::string& line) {
                      if (!line.empty() && line.back() == '\n') line.insert(line.size() - 1, "\r");
                  }),
                  Outcome::SameAsExample, ""},
        InputCase{"LinesOfExactly80Columns", padded_example(80, ' '), Outcome::SameAsExample, ""},
        InputCase{"LinesOf81ColumnsWithTextAt81", padded_example(81, 'X'), Outcome::SameAsExample, ""},
        InputCase{"AtomLinesOf4And20Columns", example_text() + "ATOM\nATOM    999  CA  ALA\n", Outcome::SameCouplings,
                  ""},
        InputCase{"AtomLineOf53Columns", kCa + "ATOM      2  N   GLY A   2       2.000   2.000   3.00",
                  Outcome::Succeeds, ""},
        InputCase{"SerialFieldsWithLetters",
                  example_text() + "ATOM   12ab  CA  ALA A   1       0.000   0.000   0.000\n", Outcome::Succeeds, ""},
        InputCase{"SerialStars", example_text() + "ATOM  *****  CA  ALA A   1       0.000   0.000   0.000\n",
                  Outcome::SameAsExample, ""},
        InputCase{"SerialNegative", example_text() + "ATOM  -9999  CA  ALA A   1       0.000   0.000   0.000\n",
                  Outcome::SameAsExample, ""},
        InputCase{"Serial99999OnTheOnlyAtomLine", "ATOM  99999  CA  ALA A   1       0.000   0.000   0.000\n",
                  Outcome::Succeeds, ""},
        InputCase{"ResidueMinus9999", example_text() + "ATOM    500  N   ALA A-9999       0.000   0.000   0.000\n",
                  Outcome::SameCouplings, ""},
        InputCase{"OnlyNegativeResidueNumbers", "ATOM      1  P    DA A -73       0.000   0.000   0.000\n",
                  Outcome::Fails, "ERROR> in.pdb: no ATOM record with a residue number of at least 1.\n"},
        InputCase{"Hybrid36SerialAtTheTop", example_with_serial(3, "zzzzz"), Outcome::SameCouplings, ""},
        InputCase{"Hybrid36SerialFirstValue", example_with_serial(3, "A0000"), Outcome::SameCouplings, ""},
        InputCase{"Hybrid36ResidueNumber", kCa + "ATOM      2  N   GLY AA000       2.000   2.000   3.000\n",
                  Outcome::Succeeds, ""},
        InputCase{"NonNumericCoordinates",
                  kCa + "ATOM      2  O   ALA A   1         nan     inf    1e39\n" + kN2 +
                      "ATOM      4  C   GLY A   2                -0.000        \n",
                  Outcome::Succeeds, ""},
        InputCase{"ThousandsOfModelsReusingSerials", [] { return many_models(2000); }, Outcome::SameAsExample, ""},
        InputCase{"ResidueNumbersNotAscending", reversed_example(), Outcome::SameAsExample, ""}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// A few cases whose tables are worth reading line by line.
std::vector<std::string> table_lines(const fs::path& file) { return lines_of(read_file(file)); }

TEST(UnusualInputTables, ShortLinesAndOddNumbers)
{
    TempDir dir;
    write_file(dir / "in.pdb", kCa + "ATOM      2  N   GLY A   2       2.000   2.000   3.00");
    ASSERT_EQ(run_quelvar(dir.path(), {"in.pdb"}).status, 0);
    const auto rows = table_lines(dir / "Jc_pred.tab");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].substr(0, 9), "   2  GLY");

    write_file(dir / "in.pdb", kCa + "ATOM      2  N   GLY AA000       2.000   2.000   3.000\n");
    ASSERT_EQ(run_quelvar(dir.path(), {"in.pdb"}).status, 0);
    const auto hybrid = table_lines(dir / "Jc_pred.tab");
    ASSERT_EQ(hybrid.size(), 10001u);
    EXPECT_EQ(hybrid[10000].substr(0, 10), "10000  GLY");
}

TEST(UnusualInputTables, NonNumericCoordinatesPrintAsTheLibraryPrintsThem)
{
    TempDir dir;
    // O of residue 1 at (nan, inf, inf) is the only carbonyl: residue 2's S2 is NaN.
    write_file(dir / "in.pdb", kCa + "ATOM      2  O   ALA A   1         nan     inf    1e39\n" + kN2);
    ASSERT_EQ(run_quelvar(dir.path(), {"in.pdb"}).status, 0);
    const std::string s2 = read_file(dir / "order_parameters.out");
    EXPECT_TRUE(s2 == "GLY_2" + std::string(11, ' ') + "nan\n" || s2 == "GLY_2" + std::string(10, ' ') + "-nan\n")
        << s2;
}

// Input that cannot be read again from its beginning.
TEST(StreamedInput, PipesAndProcessSubstitutionGiveTheFileTables)
{
    const std::string example = (kExampleDir / "peptide.pdb").string();
    const std::vector<std::string> commands = {
        "cat '" + example + "' | '" QUELVAR_EXECUTABLE "' /dev/stdin",
        "'" QUELVAR_EXECUTABLE "' <(cat '" + example + "')",
        "gzip -c '" + example + "' | '" QUELVAR_EXECUTABLE "' /dev/stdin",
    };
    for (const std::string& command : commands) {
        TempDir dir;
        const auto run = run_program("/bin/bash", {"-c", command}, dir.path());
        ASSERT_EQ(run.status, 0) << command << "\n" << run.err;
        EXPECT_EQ(read_file(dir / "Jc_pred.tab"), read_file(kExampleDir / "expected" / "Jc_pred.tab")) << command;
        EXPECT_EQ(read_file(dir / "order_parameters.out"), read_file(kExampleDir / "expected" / "order_parameters.out"))
            << command;
    }
}

TEST(CompressedInput, GzipGivesTheSameTables)
{
    TempDir dir;
    const std::string example = (kExampleDir / "peptide.pdb").string();
    ASSERT_EQ(run_program("/bin/bash", {"-c", "gzip -c '" + example + "' > in.pdb.gz"}, dir.path()).status, 0);
    const auto run = run_quelvar(dir.path(), {"in.pdb.gz"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(read_file(dir / "Jc_pred.tab"), read_file(kExampleDir / "expected" / "Jc_pred.tab"));
    EXPECT_EQ(read_file(dir / "order_parameters.out"), read_file(kExampleDir / "expected" / "order_parameters.out"));
}

TEST(CompressedInput, CorruptOrTruncatedGzipIsAnError)
{
    TempDir dir;
    const std::string example = (kExampleDir / "peptide.pdb").string();
    ASSERT_EQ(run_program("/bin/bash", {"-c", "gzip -c '" + example + "' > whole.gz"}, dir.path()).status, 0);
    const std::string whole = read_file(dir / "whole.gz");
    std::string flipped = whole;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x55);
    struct Case {
        const char* file;
        std::string content;
    };
    for (const Case& c :
         {Case{"truncated.pdb.gz", whole.substr(0, whole.size() / 2)}, Case{"corrupt.pdb.gz", flipped}}) {
        write_file(dir / c.file, c.content);
        const auto run = run_quelvar(dir.path(), {c.file});
        EXPECT_EQ(run.status, 1);
        const std::string prefix = std::string("ERROR> ") + c.file + ": read error: corrupt or truncated gzip data (";
        EXPECT_EQ(run.err.substr(0, prefix.size()), prefix) << run.err;
        EXPECT_FALSE(fs::exists(dir / "Jc_pred.tab"));
        EXPECT_FALSE(fs::exists(dir / "order_parameters.out"));
    }
}

TEST(UnreadableInput, DirectoryIsAReadError)
{
    TempDir dir;
    fs::create_directory(dir / "folder.pdb");
    const auto run = run_quelvar(dir.path(), {"folder.pdb"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "ERROR> folder.pdb: read error: Is a directory\n");
    EXPECT_FALSE(fs::exists(dir / "Jc_pred.tab"));
}

TEST(UnreadableInput, FileWithoutReadPermission)
{
    if (geteuid() == 0) GTEST_SKIP() << "root can read any file";
    TempDir dir;
    write_file(dir / "in.pdb", example_text());
    fs::permissions(dir / "in.pdb", fs::perms::none);
    const auto run = run_quelvar(dir.path(), {"in.pdb"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.substr(0, 30), "ERROR> pdb/read_pdb.cpp (line ");
}

}  // namespace
}  // namespace quelvar
