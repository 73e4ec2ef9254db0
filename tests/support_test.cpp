// Offset-indexed vectors and matrices, fatal reports and checked file opening.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/error_reports.h"
#include "support/nr_arrays.h"
#include "support/output_files.h"
#include "tests/test_support.h"

namespace quelvar {
namespace {

using testing::TempDir;

TEST(OffsetVector, FirstIndexIsSecondElementOfBlock)
{
    // The block of vector(lo, hi) starts at [lo - 1]: writing [lo - 1] .. [hi]
    // must stay inside it (AddressSanitizer would see anything else).
    struct Case {
        int lo, hi;
    };
    for (const Case c : {Case{1, 5}, Case{1, 1}, Case{-3, 2}, Case{7, 9}}) {
        float* v = vector(c.lo, c.hi);
        for (int i = c.lo - 1; i <= c.hi; ++i) v[i] = static_cast<float>(i);
        for (int i = c.lo; i <= c.hi; ++i) EXPECT_EQ(v[i], static_cast<float>(i));
        EXPECT_EQ(&v[c.hi] - &v[c.lo - 1], c.hi - c.lo + 1);
        free_vector(v, c.lo, c.hi);
    }
}

TEST(OffsetVector, EmptyRangeHoldsOnlyTheSpare)
{
    float* v = vector(1, 0);
    v[0] = 1.0f;  // the spare element is the whole block
    free_vector(v, 1, 0);
}

TEST(OffsetMatrix, RowsFollowEachOtherInOneBlock)
{
    float** m = matrix(1, 3, 1, 5);
    EXPECT_EQ(&m[2][1], &m[1][5] + 1);
    EXPECT_EQ(&m[3][1], &m[2][5] + 1);
    EXPECT_EQ(&m[3][5] - &m[1][1], 14);  // 15 cells behind one spare: 16 floats
    free_matrix(m, 1, 3, 1, 5);
}

TEST(OffsetMatrix, InitialisationFillsExactlyTheRange)
{
    const int n = 4;
    float** m = matrix(1, n, 1, 5);
    float* first = &m[1][1] - 1;  // the spare element in front of the block
    *first = 42.0f;
    Matrix_Initialisierung(m, 1, n, 1, 5, -9999.0f);
    EXPECT_EQ(*first, 42.0f);
    for (int r = 1; r <= n; ++r)
        for (int c = 1; c <= 5; ++c) EXPECT_EQ(m[r][c], -9999.0f);
    Matrix_Initialisierung(m, 2, 1, 1, 5, 7.0f);  // an empty row range writes nothing
    EXPECT_EQ(m[1][1], -9999.0f);
    free_matrix(m, 1, n, 1, 5);
}

TEST(OffsetArraysDeath, AllocationFailureEndsWithThreeLineReport)
{
    // Ranges that cannot be laid out are refused like memory that cannot be had.
    EXPECT_EXIT(as_program([&] { vector(5, 1); }), ::testing::ExitedWithCode(1),
                "^Numerical Recipes run-time error...\nallocation failure in vector\\(\\)\n"
                "...now exiting to system...\n$");
    EXPECT_EXIT(as_program([&] { matrix(1, 0, 1, 5); }), ::testing::ExitedWithCode(1),
                "allocation failure 1 in matrix\\(\\)\n");
    EXPECT_EXIT(as_program([&] { matrix(1, 2, 5, 1); }), ::testing::ExitedWithCode(1),
                "allocation failure 2 in matrix\\(\\)\n");
}

TEST(ErrorReportsDeath, ReportsAreThreeLinesAndStatusOne)
{
    EXPECT_EXIT(as_program([&] { nerror(""); }), ::testing::ExitedWithCode(1),
                "^run-time error...\n\n...now exiting to system...\n$");
    EXPECT_EXIT(as_program([&] { nerror_datei("x.pdb"); }), ::testing::ExitedWithCode(1),
                "^run-time errror...\n'x.pdb' - There is no such file!\n...now exiting to system...\n$");
}

TEST(DateiOeffnen, OpensWhatCanBeOpened)
{
    TempDir dir;
    std::FILE* stream = DateiOeffnen((dir / "out.txt").c_str(), "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("x", stream);
    close_output_file(stream, "out.txt");
    EXPECT_EQ(testing::read_file(dir / "out.txt"), "x");
}

TEST(DateiOeffnenDeath, UnwritableFolderGivesMissingFileReport)
{
    if (geteuid() == 0) GTEST_SKIP() << "root can write into any folder";
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    testing::WorkingDirectory cwd(dir.path());
    EXPECT_EXIT(as_program([&] { DateiOeffnen("order_parameters.out", "w"); }), ::testing::ExitedWithCode(1),
                "^run-time errror...\n'order_parameters.out' - There is no such file!\n"
                "...now exiting to system...\n$");
}

TEST(DateiOeffnenDeath, MissingFolderGivesMissingFileReport)
{
    EXPECT_EXIT(as_program([&] { DateiOeffnen("/nonexistent-folder/order_parameters.out", "w"); }),
                ::testing::ExitedWithCode(1), "'/nonexistent-folder/order_parameters.out' - There is no such file!\n");
}

TEST(CloseOutputFileDeath, WriteErrorIsNotSuccess)
{
    EXPECT_EXIT(as_program([&] {
                    std::FILE* full = std::fopen("/dev/full", "w");
                    std::fputs("data that cannot be stored\n", full);
                    close_output_file(full, "Jc_pred.tab");
                }),
                ::testing::ExitedWithCode(1),
                "^run-time error...\nError writing file 'Jc_pred.tab'.\n...now exiting to system...\n$");
}

// Output files are replaced whole and together, or not at all.
namespace fs = std::filesystem;

bool no_temporary_files(const fs::path& dir)
{
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string()[0] == '.') return false;
    return true;
}

TEST(OutputFiles, ReplacedTogetherOnlyAtTheCommit)
{
    TempDir dir;
    testing::write_file(dir / "a.txt", "old a\n");
    testing::write_file(dir / "b.txt", "old b\n");
    {
        OutputFiles files;
        std::FILE* a = files.open((dir / "a.txt").string());
        std::fputs("new a\n", a);
        files.close(a);
        std::FILE* b = files.open((dir / "b.txt").string());
        std::fputs("new b\n", b);
        EXPECT_EQ(testing::read_file(dir / "a.txt"), "old a\n");  // nothing replaced yet
        files.commit();
    }
    EXPECT_EQ(testing::read_file(dir / "a.txt"), "new a\n");
    EXPECT_EQ(testing::read_file(dir / "b.txt"), "new b\n");
    EXPECT_EQ(fs::last_write_time(dir / "a.txt"), fs::last_write_time(dir / "b.txt"));  // one time for the set
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

TEST(OutputFiles, AFailureBeforeTheCommitLeavesTheOldFiles)
{
    TempDir dir;
    testing::write_file(dir / "a.txt", "old a\n");
    try {
        OutputFiles files;
        std::FILE* a = files.open((dir / "a.txt").string());
        std::fputs("half of a new", a);
        throw std::runtime_error("the run fails here");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(testing::read_file(dir / "a.txt"), "old a\n");
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

TEST(OutputFiles, PermissionsLinksAndDevices)
{
    TempDir dir;
    // A replaced file keeps its permissions; a new one gets those of a plain open.
    testing::write_file(dir / "kept.txt", "old\n");
    fs::permissions(dir / "kept.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A link is followed: the file it names is replaced, the link stays.
    testing::write_file(dir / "target.txt", "old\n");
    fs::create_symlink("target.txt", dir / "link.txt");
    // A device is written as it stands.
    fs::create_symlink("/dev/null", dir / "null.txt");
    const mode_t mask = ::umask(022);
    {
        OutputFiles files;
        for (const char* name : {"kept.txt", "new.txt", "link.txt", "null.txt"}) {
            std::FILE* out = files.open((dir / name).string());
            std::fputs("new\n", out);
            files.close(out);
        }
        files.commit();
    }
    ::umask(mask);
    EXPECT_EQ(fs::status(dir / "kept.txt").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fs::status(dir / "new.txt").permissions(), static_cast<fs::perms>(0644));
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(testing::read_file(dir / "target.txt"), "new\n");
    EXPECT_TRUE(fs::is_symlink(dir / "null.txt"));
    EXPECT_TRUE(no_temporary_files(dir.path()));
}

TEST(OutputFilesDeath, AFolderInThePlaceOfAFileGivesTheMissingFileReport)
{
    TempDir dir;
    fs::create_directory(dir / "Jc_pred.tab");
    EXPECT_EXIT(as_program([&] {
                    OutputFiles files;
                    files.open((dir / "Jc_pred.tab").string());
                }),
                ::testing::ExitedWithCode(1), "' - There is no such file!\n");
}

TEST(Gleich, ComparesWholeStrings)
{
    struct Case {
        const char* a;
        const char* b;
        int equal;
    };
    for (const Case c :
         {Case{"", "", 1}, Case{"ALA", "ALA", 1}, Case{"ALA", "ala", 0}, Case{"AL", "ALA", 0}, Case{"ALA", "AL", 0}})
        EXPECT_EQ(Gleich(c.a, c.b), c.equal) << c.a << " vs " << c.b;
}

std::vector<std::string> reported;
void record_report(const char* message) { reported.emplace_back(message); }

TEST(AufrufCheck, ReportsOnceUnlessCountIsTwo)
{
    for (const int count : {1, 2, 3}) {
        reported.clear();
        Aufruf_Check(count, record_report);
        if (count == 2) {
            EXPECT_TRUE(reported.empty());
        } else {
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0], "Eine Konfigurationsdatei muss angegeben werden!");
        }
    }
}

TEST(KontrollMeldung, WritesLineToStandardOutput)
{
    ::testing::internal::CaptureStdout();
    KontrollMeldung("hello");
    KontrollMeldung_Lesen("ignored");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "hello\n");
}

}  // namespace
}  // namespace quelvar
