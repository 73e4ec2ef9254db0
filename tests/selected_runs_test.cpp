// Selected runs on real structures: each equals the classic run of the
// records it read, and of a file prepared by hand the same way.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::run_quelvar;
using testing::TempDir;
using testing::write_file;

// Both tables of a run in dir, one after the other.
std::string tables(const fs::path& dir)
{
    return read_file(dir / "Jc_pred.tab") + "----\n" + read_file(dir / "order_parameters.out");
}

struct SelectedCase {
    const char* name;
    const char* file;
    std::vector<std::string> options;
};

class SelectedRuns : public ::testing::TestWithParam<SelectedCase> {};

// The tables of a selected run are those of a classic run of the file that
// --write-input writes.
TEST_P(SelectedRuns, EqualTheClassicRunOfTheirRecords)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    const SelectedCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir / "selected");
    fs::create_directory(dir / "classic");
    std::vector<std::string> args = c.options;
    args.insert(args.end(),
                {"-q", "-o", "selected", "--write-input", "records.pdb", (shared / "data" / c.file).string()});
    const auto run = run_quelvar(dir.path(), args);
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run_quelvar(dir / "classic", {"../records.pdb"}).status, 0);
    EXPECT_EQ(tables(dir / "selected"), tables(dir / "classic"));
}

INSTANTIATE_TEST_SUITE_P(
    Structures, SelectedRuns,
    ::testing::Values(SelectedCase{"NmrModelTwoWithPdbNames", "1d3z.pdb", {"--model", "2", "--hydrogen-names", "pdb"}},
                      SelectedCase{"OneChainOfAComplex", "2btv.pdb", {"--chain", "B"}},
                      SelectedCase{"ProteinOutOfWaterAndIons", "5dhfr_cube.pdb", {"--protein-only"}},
                      SelectedCase{"ChainAfterABareTer", "refined_1SDB.pdb", {"--chain", "B"}},
                      SelectedCase{"InsertionCodes", "1gdu.pdb", {"--hydrogen-names", "pdb"}},
                      SelectedCase{"AlternateLocations", "pdb1ejg.pdb", {"--hydrogen-names", "pdb"}},
                      SelectedCase{"LeftJustifiedNames", "adk_open.pdb", {"--protein-only"}},
                      SelectedCase{"TrajectoryTopology", "md/ubq_md_top.pdb", {"--hydrogen-names", "pdb"}}),
    [](const ::testing::TestParamInfo<SelectedCase>& param) { return param.param.name; });

// ubq.pdb written with the current PDB names and read with
// --hydrogen-names pdb gives ubq.pdb's own tables.
TEST(HydrogenNames, CurrentNamesReadAsPdbGiveTheClassicTables)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    std::istringstream original(read_file(shared / "data" / "ubq.pdb"));
    std::string renamed;
    for (std::string line; std::getline(original, line);) {
        if (line.rfind("ATOM", 0) == 0 && line.size() >= 16) {
            const std::string name = line.substr(12, 4);
            if (name == " HN ") line.replace(12, 4, " H  ");
            if (name == " HA1") line.replace(12, 4, " HA2");
            if (name == " HA2") line.replace(12, 4, " HA3");
        }
        renamed += line + "\n";
    }
    ASSERT_NE(renamed.find(" H   GLN"), std::string::npos);
    TempDir dir;
    write_file(dir / "current.pdb", renamed);
    const auto run = run_quelvar(dir.path(), {"--hydrogen-names", "pdb", "current.pdb"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");  // nothing to warn about once the names are read
    EXPECT_EQ(tables(dir.path()), tables(shared / "golden" / "ubq"));
}

// --model 1 equals a classic run of model 1 cut out of the file by hand.
TEST(Model, FirstModelEqualsItsRecordsCutOutByHand)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    std::istringstream ensemble(read_file(shared / "data" / "1d3z.pdb"));
    std::string model;
    bool inside = false;
    for (std::string line; std::getline(ensemble, line);) {
        if (line.rfind("MODEL ", 0) == 0) inside = std::stoi(line.substr(10)) == 1;
        if (inside && line.rfind("ATOM", 0) == 0) model += line + "\n";
    }
    TempDir dir;
    fs::create_directory(dir / "selected");
    write_file(dir / "model1.pdb", model);
    ASSERT_EQ(run_quelvar(dir.path(), {"model1.pdb"}).status, 0);
    const auto run = run_quelvar(dir / "selected", {(shared / "data" / "1d3z.pdb").string(), "--model", "1", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(tables(dir / "selected"), tables(dir.path()));
}

// A model or chain that is not in the file: the ones that are, status 1,
// no table.
TEST(Selection, AbsentModelOrChainListsWhatIsThere)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    const std::string file = (shared / "data" / "1d3z.pdb").string();
    TempDir dir;
    const auto model = run_quelvar(dir.path(), {"--model", "11", file});
    EXPECT_EQ(model.status, 1);
    EXPECT_EQ(model.err, "ERROR> " + file + ": no model 11 in the file; its models are 1-10\n");
    const auto chain = run_quelvar(dir.path(), {"--chain", "Q", file});
    EXPECT_EQ(chain.status, 1);
    EXPECT_EQ(chain.err, "ERROR> " + file + ": no chain 'Q' in the file; its chains are 'A'\n");
    EXPECT_FALSE(fs::exists(dir / "Jc_pred.tab"));
}

// Warnings follow a successful run on standard error; -q silences them; a
// structure the program reads as intended gets none.
TEST(Warnings, OnStandardErrorAfterTheRunAndSilencedByQuiet)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    TempDir dir;
    const auto clean = run_quelvar(dir.path(), {(shared / "data" / "ubq.pdb").string()});
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.err, "");
    const std::string ensemble = (shared / "data" / "1d3z.pdb").string();
    const auto warned = run_quelvar(dir.path(), {ensemble});
    EXPECT_EQ(warned.status, 0);
    EXPECT_NE(warned.err.find("WARNING> " + ensemble + ": "), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("--hydrogen-names pdb"), std::string::npos) << warned.err;
    EXPECT_NE(warned.err.find("--model"), std::string::npos) << warned.err;
    const std::string warnedTables = tables(dir.path());
    const auto quiet = run_quelvar(dir.path(), {"-q", ensemble});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(tables(dir.path()), warnedTables);
    EXPECT_EQ(tables(dir.path()), tables(shared / "golden" / "1d3z"));  // warnings change no table
}

}  // namespace
}  // namespace quelvar

namespace quelvar {
namespace {

// An mmCIF file gives the tables of the same structure in PDB format: here
// structures without alternate locations, bare TER lines or misaligned
// names, whose plain run reads what the mmCIF reading reads (all models,
// all chains). The .cif is written in the test by gemmi's Python module,
// plain and gzip-compressed.
TEST(Mmcif, SameTablesAsThePdbFile)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    const char* convert =
        "import gemmi, sys\n"
        "st = gemmi.read_structure(sys.argv[1])\n"
        "st.setup_entities()\n"
        "st.make_mmcif_document().write_file(sys.argv[2])\n";
    for (const char* name : {"ubq", "1d3z", "2btv", "5dfr_minimized"}) {
        TempDir dir;
        const std::string pdb = (shared / "data" / (std::string(name) + ".pdb")).string();
        const auto converted = testing::run_program("/usr/bin/python3", {"-c", convert, pdb, "x.cif"}, dir.path());
        if (converted.status != 0) GTEST_SKIP() << "gemmi's Python module is not available: " << converted.err;
        ASSERT_EQ(testing::run_program("/bin/gzip", {"-k", "x.cif"}, dir.path()).status, 0);
        for (const char* cif : {"x.cif", "x.cif.gz"}) {
            const auto run = run_quelvar(dir.path(), {"-q", cif});
            ASSERT_EQ(run.status, 0) << name << ": " << run.err;
            EXPECT_EQ(tables(dir.path()), tables(shared / "golden" / name)) << name << " from " << cif;
        }
    }
}

}  // namespace
}  // namespace quelvar
