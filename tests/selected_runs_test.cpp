// Selected runs: each equals the classic run of the records it read, and of
// a file prepared by hand the same way; the rules of the selected reading,
// one small input each.

#include <gtest/gtest.h>

#include <cstdio>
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
                      SelectedCase{"TrajectoryTopology", "md/ubq_md_top.pdb", {"--hydrogen-names", "pdb"}},
                      SelectedCase{"CrystalStructureWithHydrogensAdded", "1ubq.pdb", {"--add-hydrogens"}},
                      SelectedCase{"ComplexWithHydrogensAdded", "1kx5.pdb", {"--add-hydrogens", "--chain", "C"}},
                      SelectedCase{"EnsembleWithHydrogensAdded", "1d3z.pdb", {"--add-hydrogens"}},
                      SelectedCase{"OwnHydrogensKeptAndCompleted", "ubq.pdb", {"--add-hydrogens"}},
                      SelectedCase{"SegmentOfASolvatedDimer",
                                   "pdb1tw7_step3_charmm2namd.pdb",
                                   {"--segment", "PROB", "--protein-only"}},
                      SelectedCase{"AminoAcidWrittenAsHetatm",
                                   "WIN_nmr_neopetrosiamide.pdb",
                                   {"--model", "3", "--hydrogen-names", "pdb"}}),
    [](const ::testing::TestParamInfo<SelectedCase>& param) { return param.param.name; });

// ---------------------------------------------------------------------------
// The selected reading, rule by rule

// An ATOM record: the name in columns 13-16, the residue name from column
// 18 (a fourth character in column 21), the chain in column 22.
std::string atom(int serial, const char* name, char altloc, const char* residue, int resNum, double x, double y,
                 double z, char chain = 'A')
{
    char line[96];
    std::snprintf(line, sizeof line, "ATOM  %5d %-4.4s%c%-4.4s%c%4d    %8.3f%8.3f%8.3f  1.00  0.00\n", serial, name,
                  altloc, residue, chain, resNum, x, y, z);
    return line;
}

// Columns 7-26 of a record the selection writes: serial, name (one of up
// to three characters from column 14), residue name, chain and number.
std::string written(int serial, const std::string& name, const char* residue, int resNum, char chain = 'A')
{
    char columns[32];
    const std::string placed = name.size() < 4 ? " " + name : name;
    std::snprintf(columns, sizeof columns, "%5d %-4.4s %-4.4s%c%4d", serial, placed.c_str(), residue, chain, resNum);
    return columns;
}

// The dipeptide of the TER case: residue 1's carbonyl carbon in two
// conformers, B listed first, with the TER line given between them.
std::string conformers_around(const std::string& ter)
{
    return atom(1, " N  ", ' ', "ALA", 1, 0.000, 0.000, 0.000) + atom(2, " CA ", ' ', "ALA", 1, 1.458, 0.000, 0.000) +
           atom(3, " C  ", 'B', "ALA", 1, 2.009, 1.420, 0.000) + ter + "\n" +
           atom(4, " C  ", 'A', "ALA", 1, 2.100, 1.400, 0.100) + atom(5, " N  ", ' ', "ALA", 2, 3.332, 1.532, 0.000) +
           atom(6, " CA ", ' ', "ALA", 2, 3.988, 2.839, 0.000) + atom(7, " C  ", ' ', "ALA", 2, 5.504, 2.693, 0.000);
}
const std::vector<std::string> kOneConformer = {written(1, "N", "ALA", 1),  written(2, "CA", "ALA", 1),
                                                written(3, "C", "ALA", 1),  written(5, "N", "ALA", 2),
                                                written(6, "CA", "ALA", 2), written(7, "C", "ALA", 2)};
// Psi of residue 1 with conformer B's carbonyl carbon alone (-174.144 with
// both).
const std::string kOneConformerRow =
    "   1  ALA      0.379    137.672      0.710     34.799     12.051  -9999.000   -180.000   -180.000  -9999.000";

// Residue 1, ALA, then a glycine: N, HN, CA, an alpha hydrogen on the side
// where L-amino acids carry CB ((N - CA) x (C - CA) points there: -z)
// named cbSide, one on the other side named otherSide, C and O. A null
// name leaves the atom out, as does withCarbon = false the C; ter puts a
// TER line after the first alpha hydrogen.
std::string glycine(const char* cbSide, const char* otherSide, bool withCarbon = true, bool ter = false)
{
    std::string text =
        atom(1, " N  ", ' ', "ALA", 1, -3.700, 1.100, 0.500) + atom(2, " CA ", ' ', "ALA", 1, -2.600, 2.000, 0.300) +
        atom(3, " C  ", ' ', "ALA", 1, -1.300, 1.300, 0.000) + atom(4, " O  ", ' ', "ALA", 1, -1.250, 0.070, 0.100) +
        atom(11, " N  ", ' ', "GLY", 2, 0.000, 0.000, 0.000) + atom(12, " HN ", ' ', "GLY", 2, -0.500, -0.850, 0.200) +
        atom(13, " CA ", ' ', "GLY", 2, 1.458, 0.000, 0.000);
    if (cbSide != nullptr) text += atom(14, cbSide, ' ', "GLY", 2, 1.098, -0.510, -0.890);
    if (ter) text += "TER\n";
    if (otherSide != nullptr) text += atom(15, otherSide, ' ', "GLY", 2, 1.098, -0.510, 0.890);
    if (withCarbon) text += atom(16, " C  ", ' ', "GLY", 2, 2.009, 1.420, 0.000);
    return text + atom(17, " O  ", ' ', "GLY", 2, 1.250, 2.390, 0.000);
}
// The records of that dipeptide as written, the glycine's alpha hydrogens
// named so.
std::vector<std::string> glycine_written(const char* cbSide, const char* otherSide, bool withCarbon = true)
{
    std::vector<std::string> records = {
        written(1, "N", "ALA", 1),  written(2, "CA", "ALA", 1),  written(3, "C", "ALA", 1),  written(4, "O", "ALA", 1),
        written(11, "N", "GLY", 2), written(12, "HN", "GLY", 2), written(13, "CA", "GLY", 2)};
    if (cbSide != nullptr) records.push_back(written(14, cbSide, "GLY", 2));
    if (otherSide != nullptr) records.push_back(written(15, otherSide, "GLY", 2));
    if (withCarbon) records.push_back(written(16, "C", "GLY", 2));
    records.push_back(written(17, "O", "GLY", 2));
    return records;
}
// The glycine's row with " HA1" on the CB side; the other side's hydrogen
// gives a theta 120 degrees away (-46.945) and 3J-HnHa 3.169.
const std::string kGlycineRow =
    "   2  GLY      0.636    139.417      1.002  -9999.000      9.288     -0.000  -9999.000  -9999.000     73.426";

// A crystal structure's dipeptide, without hydrogens: residue 1, ALA with
// its CB, then residue 2 named second with N, CA, C and O, its N 1.84 A
// from residue 1's C; away moves residue 2 that far along x, between comes
// between the two residues, and extra after residue 2's N.
std::string crystal_dipeptide(const char* second = "GLY", double away = 0.0, const std::string& between = "",
                              const std::string& extra = "")
{
    return atom(1, " N  ", ' ', "ALA", 1, -3.700, 1.100, 0.500) + atom(2, " CA ", ' ', "ALA", 1, -2.600, 2.000, 0.300) +
           atom(3, " C  ", ' ', "ALA", 1, -1.300, 1.300, 0.000) + atom(4, " O  ", ' ', "ALA", 1, -1.250, 0.070, 0.100) +
           atom(5, " CB ", ' ', "ALA", 1, -2.500, 2.900, 1.500) + between +
           atom(11, " N  ", ' ', second, 2, away, 0.000, 0.000) + extra +
           atom(13, " CA ", ' ', second, 2, away + 1.458, 0.000, 0.000) +
           atom(16, " C  ", ' ', second, 2, away + 2.009, 1.420, 0.000) +
           atom(17, " O  ", ' ', second, 2, away + 1.250, 2.390, 0.000);
}
// Its records as written, with the hydrogens placed: residue 1's " HA "
// after its CA, and the hydrogens of residue 2 named so after its N and CA
// (a null name: none), numbered on from 18.
std::vector<std::string> crystal_dipeptide_written(const char* second, const char* amide,
                                                   std::vector<const char*> alpha)
{
    std::vector<std::string> records = {
        written(1, "N", "ALA", 1), written(2, "CA", "ALA", 1), written(18, "HA", "ALA", 1), written(3, "C", "ALA", 1),
        written(4, "O", "ALA", 1), written(5, "CB", "ALA", 1), written(11, "N", second, 2)};
    int serial = 19;
    if (amide != nullptr) records.push_back(written(serial++, amide, second, 2));
    records.push_back(written(13, "CA", second, 2));
    for (const char* name : alpha) records.push_back(written(serial++, name, second, 2));
    records.push_back(written(16, "C", second, 2));
    records.push_back(written(17, "O", second, 2));
    return records;
}
const char* const kFirstInItsChain =
    "1 residues get no amide hydrogen from --add-hydrogens (1 first in their chain: A1)";

struct ModeCase {
    const char* name;
    std::string pdb;                   // the file read, in.pdb
    std::vector<std::string> options;  // the selection
    int status;
    std::vector<std::string> records;  // columns 7-26 of each record --write-input writes
    std::vector<std::string> err;      // a fragment of each line of standard error, in order
    std::string row = {};              // a row of Jc_pred.tab, where the case is about the tables
};

class SelectedMode : public ::testing::TestWithParam<ModeCase> {};

// The records a selected run writes and its messages; a run that succeeds
// gives the tables of a plain run of the records it wrote.
TEST_P(SelectedMode, RecordsMessagesAndTables)
{
    const ModeCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir / "selected");
    fs::create_directory(dir / "plain");
    write_file(dir / "in.pdb", c.pdb);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", "selected", "--write-input", "records.pdb", "in.pdb"});
    const auto run = run_quelvar(dir.path(), args);
    EXPECT_EQ(run.status, c.status) << run.err;

    std::vector<std::string> lines;
    std::istringstream err(run.err);
    for (std::string line; std::getline(err, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.err.size()) << run.err;
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(c.err[i]), std::string::npos) << lines[i] << "\nlacks: " << c.err[i];
    if (c.status != 0) {
        EXPECT_TRUE(testing::no_output_files(dir / "selected"));
        EXPECT_FALSE(fs::exists(dir / "records.pdb"));
        return;
    }

    std::vector<std::string> records;
    std::istringstream text(read_file(dir / "records.pdb"));
    for (std::string line; std::getline(text, line);) records.push_back(line.substr(6, 20));
    EXPECT_EQ(records, c.records);
    if (!c.row.empty()) {
        EXPECT_NE(read_file(dir / "selected" / "Jc_pred.tab").find(c.row), std::string::npos);
    }
    ASSERT_EQ(run_quelvar(dir / "plain", {"-q", "../records.pdb"}).status, 0);
    EXPECT_EQ(tables(dir / "selected"), tables(dir / "plain"));
}

const char* const kNoAmideHydrogens = "the protein has no amide hydrogens";

INSTANTIATE_TEST_SUITE_P(Cases, SelectedMode,
                         ::testing::Values(
                             // One conformer per residue, whatever lies between its records: a
                             // TER line inside a residue ends no chain.
                             ModeCase{
                                 "BareTerInsideAResidue",
                                 conformers_around("TER"),
                                 {"--protein-only"},
                                 0,
                                 kOneConformer,
                                 {kNoAmideHydrogens, "1 atoms of other conformers (alternate locations) were left out"},
                                 kOneConformerRow},
                             ModeCase{"PaddedTerInsideAResidue",
                                      conformers_around("TER" + std::string(77, ' ')),
                                      {"--protein-only"},
                                      0,
                                      kOneConformer,
                                      {kNoAmideHydrogens, "1 atoms of other conformers"},
                                      kOneConformerRow},
                             ModeCase{"FullTerInsideAResidue",
                                      conformers_around("TER       8      ALA A   1"),
                                      {"--protein-only"},
                                      0,
                                      kOneConformer,
                                      {kNoAmideHydrogens, "1 atoms of other conformers"},
                                      kOneConformerRow},
                             // A TER line between two residues still ends the chain: a blank
                             // chain numbered anew keeps its own first conformer.
                             ModeCase{"TerBetweenResiduesEndsTheChain",
                                      atom(1, " N  ", ' ', "ALA", 1, 0, 0, 0, ' ') +
                                          atom(2, " CA ", 'A', "ALA", 1, 1.458, 0, 0, ' ') +
                                          atom(3, " CA ", 'B', "ALA", 1, 1.5, 0, 0, ' ') + "TER\n" +
                                          atom(4, " N  ", ' ', "GLY", 1, 5, 0, 0, ' ') +
                                          atom(5, " CA ", 'B', "GLY", 1, 6.458, 0, 0, ' '),
                                      {"--model", "1"},
                                      0,
                                      {written(1, "N", "ALA", 1, ' '), written(2, "CA", "ALA", 1, ' '),
                                       written(4, "N", "GLY", 1, ' '), written(5, "CA", "GLY", 1, ' ')},
                                      {kNoAmideHydrogens, "1 atoms of other conformers"}},
                             // --hydrogen-names pdb renames the amide hydrogen everywhere, and
                             // " HA2"/" HA3" of residues other than glycine not at all.
                             ModeCase{"PdbNamesLeaveOtherResiduesAlphaHydrogens",
                                      atom(1, " N  ", ' ', "ALA", 1, 0, 0, 0) +
                                          atom(2, " H  ", ' ', "ALA", 1, -0.5, -0.85, 0) +
                                          atom(3, " HA2", ' ', "ALA", 1, 1.1, -0.5, 0.9) +
                                          atom(4, " HA3", ' ', "SER", 2, 4, 0, 1) +
                                          atom(5, " HA2", ' ', "LYS", 3, 7, 0, 1) +
                                          atom(6, " HA3", ' ', "UNK", 4, 9, 0, 1),
                                      {"--hydrogen-names", "pdb"},
                                      0,
                                      {written(1, "N", "ALA", 1), written(2, "HN", "ALA", 1),
                                       written(3, "HA2", "ALA", 1), written(4, "HA3", "SER", 2),
                                       written(5, "HA2", "LYS", 3), written(6, "HA3", "UNK", 4)},
                                      {}},
                             // --protein-only: amino acids, modified ones, the unknown one and
                             // the caps stay; water, ions and nucleotides go.
                             ModeCase{
                                 "ProteinOnlyKeepsModifiedAndUnknownResiduesAndCaps",
                                 atom(1, " C  ", ' ', "ACE", 0, 0, 0, 0) + atom(2, " N  ", ' ', "MSE", 1, 1, 0, 0) +
                                     atom(3, " N  ", ' ', "UNK", 2, 2, 0, 0) + atom(4, " N  ", ' ', "NME", 3, 3, 0, 0) +
                                     atom(5, " N  ", ' ', "NH2", 4, 4, 0, 0) + atom(6, " N  ", ' ', "NHE", 5, 5, 0, 0) +
                                     atom(7, " O  ", ' ', "HOH", 6, 6, 0, 0) +
                                     atom(8, " OH2", ' ', "TIP3", 7, 7, 0, 0) + atom(9, " P  ", ' ', "DA", 8, 8, 0, 0) +
                                     atom(10, "NA  ", ' ', "NA", 9, 9, 0, 0),
                                 {"--protein-only"},
                                 0,
                                 {written(1, "C", "ACE", 0), written(2, "N", "MSE", 1), written(3, "N", "UNK", 2),
                                  written(4, "N", "NME", 3), written(5, "N", "NH2", 4), written(6, "N", "NHE", 5)},
                                 {kNoAmideHydrogens}},
                             // Column 21 belongs to the name where it completes one (HISD, NALA,
                             // TIP3), not after an amino acid's name (GLN3 is GLN).
                             ModeCase{
                                 "ColumnTwentyOneOnlyWhereItCompletesAName",
                                 atom(1, " N  ", ' ', "GLN3", 1, 0, 0, 0) + atom(2, " N  ", ' ', "HISD", 2, 1, 0, 0) +
                                     atom(3, " N  ", ' ', "NALA", 3, 2, 0, 0) +
                                     atom(4, " OH2", ' ', "TIP3", 4, 3, 0, 0),
                                 {"--protein-only"},
                                 0,
                                 {written(1, "N", "GLN3", 1), written(2, "N", "HISD", 2), written(3, "N", "NALA", 3)},
                                 {kNoAmideHydrogens}},
                             // A selection that leaves nothing says so.
                             ModeCase{"ProteinOnlyLeavingNothing",
                                      atom(1, " O  ", ' ', "HOH", 1, 0, 0, 0) +
                                          atom(2, " OH2", ' ', "TIP3", 2, 3, 0, 0) +
                                          atom(3, " O  ", ' ', "HOH", 3, 6, 0, 0),
                                      {"--protein-only"},
                                      1,
                                      {},
                                      {"ERROR> in.pdb: the selection left no ATOM record: --protein-only removed all 3 "
                                       "records, none of "
                                       "them of an amino acid or a cap (HOH TIP3)"}},
                             ModeCase{"ProteinOnlyLeavingNothingOfTheModel",
                                      "MODEL        1\n" + atom(1, " N  ", ' ', "ALA", 1, 0, 0, 0) +
                                          "ENDMDL\nMODEL        2\n" + atom(1, " O  ", ' ', "HOH", 1, 0, 0, 0) +
                                          "ENDMDL\n",
                                      {"--protein-only", "--model", "2"},
                                      1,
                                      {},
                                      {"ERROR> in.pdb: the selection left no ATOM record: --protein-only removed all 1 "
                                       "records of model "
                                       "2, none of them of an amino acid or a cap (HOH)"}},
                             // A file without MODEL records is model 1.
                             ModeCase{
                                 "ModelOneOfAFileWithoutModels",
                                 atom(1, " N  ", ' ', "ALA", 1, 0, 0, 0) + atom(2, " CA ", ' ', "ALA", 1, 1.458, 0, 0),
                                 {"--model", "1"},
                                 0,
                                 {written(1, "N", "ALA", 1), written(2, "CA", "ALA", 1)},
                                 {kNoAmideHydrogens}},
                             ModeCase{"OtherModelOfAFileWithoutModels",
                                      atom(1, " N  ", ' ', "ALA", 1, 0, 0, 0),
                                      {"--model", "2"},
                                      1,
                                      {},
                                      {"ERROR> in.pdb: no model 2 in the file; its only model is 1"}},
                             // Glycine's alpha hydrogens by their sides: " HA1" where L-amino
                             // acids carry CB, in every naming, and one table.
                             ModeCase{"GlycineClassicNames",
                                      glycine(" HA1", " HA2"),
                                      {"--protein-only"},
                                      0,
                                      glycine_written("HA1", "HA2"),
                                      {},
                                      kGlycineRow},
                             ModeCase{"GlycineCurrentNames",
                                      glycine(" HA3", " HA2"),
                                      {"--hydrogen-names", "pdb"},
                                      0,
                                      glycine_written("HA1", "HA2"),
                                      {},
                                      kGlycineRow},
                             ModeCase{"GlycineOldNames",
                                      glycine("2HA ", "1HA "),
                                      {"--protein-only"},
                                      0,
                                      glycine_written("HA1", "HA2"),
                                      {"1 glycines have alpha hydrogens whose names stand for the other sides than "
                                       "their positions (A2): "
                                       "the one on the side where L-amino acids carry CB was read as \" HA1\""},
                                      kGlycineRow},
                             ModeCase{"GlycineNamedAgainstItsPositions",
                                      glycine(" HA2", " HA1"),
                                      {"--protein-only"},
                                      0,
                                      glycine_written("HA1", "HA2"),
                                      {"1 glycines have alpha hydrogens whose names stand for the other"},
                                      kGlycineRow},
                             ModeCase{"GlycineAcrossATerLine",
                                      glycine(" HA2", " HA3", true, true),
                                      {"--protein-only"},
                                      0,
                                      glycine_written("HA1", "HA2"),
                                      {"1 glycines have alpha hydrogens whose names stand for the other"},
                                      kGlycineRow},
                             // Without the positions to tell, the names decide: " HA3" stands
                             // for the CB side, " HA2" for the other.
                             ModeCase{"GlycineWithoutItsCarbonylCarbon",
                                      glycine(" HA2", " HA3", false),
                                      {"--protein-only"},
                                      0,
                                      glycine_written("HA2", "HA1", false),
                                      {}},
                             ModeCase{"GlycineWithOneAlphaHydrogen",
                                      glycine(nullptr, " HA2"),
                                      {"--protein-only"},
                                      0,
                                      glycine_written(nullptr, "HA2"),
                                      {}},
                             // --add-hydrogens: the amide and alpha hydrogens a residue lacks,
                             // each after its N or CA, numbered after the largest serial; none on
                             // the first residue of a chain, after a break or on a proline.
                             ModeCase{"AddHydrogensWhereResiduesLackThem",
                                      crystal_dipeptide(),
                                      {"--add-hydrogens"},
                                      0,
                                      crystal_dipeptide_written("GLY", "HN", {"HA1", "HA2"}),
                                      {kFirstInItsChain}},
                             ModeCase{"AddHydrogensKeepsTheResiduesOwn",
                                      glycine(" HA1", " HA2"),
                                      {"--add-hydrogens"},
                                      0,
                                      [] {
                                          std::vector<std::string> records = glycine_written("HA1", "HA2");
                                          records.insert(records.begin() + 2, written(18, "HA", "ALA", 1));
                                          return records;
                                      }(),
                                      {kFirstInItsChain},
                                      kGlycineRow},
                             ModeCase{"AddHydrogensOneGlycineAlphaHydrogenMissing",
                                      crystal_dipeptide("GLY", 0.0, "",
                                                        atom(12, " HN ", ' ', "GLY", 2, -0.500, -0.850, 0.200) +
                                                            atom(14, " HA3", ' ', "GLY", 2, 1.098, -0.510, -0.890)),
                                      {"--add-hydrogens", "--hydrogen-names", "pdb"},
                                      0,
                                      [] {
                                          // The glycine's own " HN " and " HA3" (read as " HA1") stand before its CA.
                                          std::vector<std::string> records =
                                              crystal_dipeptide_written("GLY", nullptr, {"HA2"});
                                          records.insert(records.begin() + 7,
                                                         {written(12, "HN", "GLY", 2), written(14, "HA1", "GLY", 2)});
                                          return records;
                                      }(),
                                      {kFirstInItsChain}},
                             ModeCase{"AddHydrogensNotAcrossABreak",
                                      crystal_dipeptide("GLY", 1.0),
                                      {"--add-hydrogens"},
                                      0,
                                      crystal_dipeptide_written("GLY", nullptr, {"HA1", "HA2"}),
                                      {"2 residues get no amide hydrogen from --add-hydrogens (1 first in their chain, "
                                       "1 after a chain "
                                       "break, the C before more than 2.0 A from N: A1, A2)",
                                       "1 chain breaks fall between residues numbered in sequence (ALA1-GLY2"}},
                             ModeCase{"AddHydrogensNotAfterATer",
                                      crystal_dipeptide("GLY", 0.0, "TER\n"),
                                      {"--add-hydrogens"},
                                      0,
                                      crystal_dipeptide_written("GLY", nullptr, {"HA1", "HA2"}),
                                      {"2 residues get no amide hydrogen from --add-hydrogens (2 first in their chain: "
                                       "A1, A2)"}},
                             ModeCase{"AddHydrogensNoAmideHydrogenOnAProline",
                                      crystal_dipeptide("PRO"),
                                      {"--add-hydrogens"},
                                      0,
                                      crystal_dipeptide_written("PRO", nullptr, {"HA"}),
                                      {kFirstInItsChain}},
                             // An amide hydrogen named as the current PDB names it is not the
                             // classic naming's: one is placed beside it, and a warning says so.
                             ModeCase{"AddHydrogensBesideACurrentName",
                                      crystal_dipeptide("GLY", 0.0, "",
                                                        atom(12, " H  ", ' ', "GLY", 2, -0.500, -0.850, 0.200)),
                                      {"--add-hydrogens"},
                                      0,
                                      [] {
                                          std::vector<std::string> records =
                                              crystal_dipeptide_written("GLY", "HN", {"HA1", "HA2"});
                                          records.insert(records.begin() + 8, written(12, "H", "GLY", 2));
                                          return records;
                                      }(),
                                      {kFirstInItsChain,
                                       "1 residues have an amide hydrogen named \" H  \" (the current PDB name), which "
                                       "the classic naming does not read: --add-hydrogens placed \" HN \" beside it"}},
                             // A residue whose N-CA-C angle is far from tetrahedral gets its
                             // hydrogens, and is named.
                             ModeCase{
                                 "AddHydrogensOnAStrainedResidue",
                                 atom(1, " N  ", ' ', "GLY", 7, 0.000, 0.000, 0.000) +
                                     atom(2, " CA ", ' ', "GLY", 7, 1.458, 0, 0) +
                                     atom(3, " C  ", ' ', "GLY", 7, 2.622, 0.977, 0.000),
                                 {"--add-hydrogens"},
                                 0,
                                 {written(1, "N", "GLY", 7), written(2, "CA", "GLY", 7), written(4, "HA1", "GLY", 7),
                                  written(5, "HA2", "GLY", 7), written(3, "C", "GLY", 7)},
                                 {"1 residues get no amide hydrogen from --add-hydrogens (1 first in their chain: A7)",
                                  "1 residues given hydrogens by --add-hydrogens have an N-CA-C angle outside 95-125 "
                                  "degrees (A7 "
                                  "(140.0))"}},
                             // Placed hydrogens are numbered anew in each model, as the file's
                             // own serials are, so that the last model's take the places of the
                             // earlier ones'.
                             ModeCase{"AddHydrogensInEveryModel",
                                      "MODEL        1\n" + crystal_dipeptide() + "ENDMDL\nMODEL        2\n" +
                                          crystal_dipeptide("GLY", 0.1) + "ENDMDL\n",
                                      {"--add-hydrogens"},
                                      0,
                                      [] {
                                          std::vector<std::string> records =
                                              crystal_dipeptide_written("GLY", "HN", {"HA1", "HA2"});
                                          const std::vector<std::string> model = records;
                                          records.insert(records.end(), model.begin(), model.end());
                                          return records;
                                      }(),
                                      {"the file has 2 models", kFirstInItsChain}}),
                         [](const ::testing::TestParamInfo<ModeCase>& param) { return param.param.name; });

// ubq.pdb written with the current PDB names and read with
// --hydrogen-names pdb gives ubq.pdb's own tables: its glycines' " HA1",
// where L-residues carry CB, is the current " HA3". The same with the
// glycines' names the other way round, which their positions correct (and
// a warning names).
TEST(HydrogenNames, CurrentNamesReadAsPdbGiveTheClassicTables)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    struct Naming {
        const char* cbSide;     // the new name of " HA1"
        const char* otherSide;  // the new name of " HA2"
        std::string err;
    };
    const Naming namings[] = {
        {" HA3", " HA2", ""},
        {" HA2", " HA3",
         "WARNING> current.pdb: 6 glycines have alpha hydrogens whose names stand for the other sides than their "
         "positions (X10, X35, X47, ...): the one on the side where L-amino acids carry CB was read as \" HA1\", the "
         "alpha hydrogen of theta, the other as \" HA2\"\n"},
    };
    for (const Naming& naming : namings) {
        std::istringstream original(read_file(shared / "data" / "ubq.pdb"));
        std::string renamed;
        for (std::string line; std::getline(original, line);) {
            if (line.rfind("ATOM", 0) == 0 && line.size() >= 16) {
                const std::string name = line.substr(12, 4);
                if (name == " HN ") line.replace(12, 4, " H  ");
                if (name == " HA1") line.replace(12, 4, naming.cbSide);
                if (name == " HA2") line.replace(12, 4, naming.otherSide);
            }
            renamed += line + "\n";
        }
        ASSERT_NE(renamed.find(" H   GLN"), std::string::npos);
        TempDir dir;
        write_file(dir / "current.pdb", renamed);
        const auto run = run_quelvar(dir.path(), {"--hydrogen-names", "pdb", "current.pdb"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, naming.err);
        EXPECT_EQ(tables(dir.path()), tables(shared / "golden" / "ubq")) << naming.cbSide;
    }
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
    // 1ubq: without group_PDB, its water is told by the entity types.
    for (const char* name : {"ubq", "1d3z", "2btv", "5dfr_minimized", "1ubq"}) {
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
