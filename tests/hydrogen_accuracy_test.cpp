// How well placed hydrogens stand in for refined ones: structures that carry
// refined hydrogens, stripped of every hydrogen and run with
// --add-hydrogens, against the run on their own hydrogens; and a crystal
// structure without hydrogens gets the whole table.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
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

// A residue's values as the tables print them.
struct Row {
    std::string name;
    double j3 = 0, omega = 0, theta = 0;
    bool hasTheta = false, hasS2 = false;
    double s2 = 0;
};
using Tables = std::map<int, Row>;

constexpr double kMarker = -9999.0;

// Both tables of a run of file with options, which must succeed.
Tables run_tables(const fs::path& file, std::vector<std::string> options)
{
    TempDir dir;
    options.insert(options.end(), {"-q", "-o", dir.path().string(), file.string()});
    const auto run = run_quelvar(dir.path(), options);
    EXPECT_EQ(run.status, 0) << file << ": " << run.err;
    Tables tables;
    std::istringstream couplings(read_file(dir / "Jc_pred.tab"));
    std::string line;
    std::getline(couplings, line);  // the header
    while (std::getline(couplings, line)) {
        // "%4d %4s" and nine "%10.3f" columns
        Row& row = tables[std::atoi(line.substr(0, 4).c_str())];
        row.name = line.substr(5, 4);
        std::vector<double> values;
        for (std::size_t at = 9; at + 11 <= line.size(); at += 11) values.push_back(std::atof(line.c_str() + at));
        if (values.size() != 9) ADD_FAILURE() << "row " << line;
        if (values.size() != 9) continue;
        row.j3 = values[0];
        row.omega = values[7];
        row.theta = values[8];
        row.hasTheta = values[8] != kMarker;
    }
    std::istringstream orderParameters(read_file(dir / "order_parameters.out"));
    while (std::getline(orderParameters, line)) {
        const std::size_t underscore = line.find('_');
        Row& row = tables[std::atoi(line.c_str() + underscore + 1)];
        row.hasS2 = true;
        row.s2 = std::atof(line.c_str() + 10);
    }
    return tables;
}

// file without any hydrogen: the records whose element (columns 77-78) is
// H, or, without elements, whose name starts with H or with a digit and H
// (" HN ", "HD11", "1HB ").
fs::path stripped(const fs::path& file, const fs::path& dir)
{
    std::istringstream in(read_file(file));
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
            const std::string element = line.size() >= 78 ? line.substr(76, 2) : "  ";
            std::string name = line.substr(12, 4);
            name.erase(0, name.find_first_not_of(' '));
            const bool numbered = !name.empty() && name[0] >= '0' && name[0] <= '9';
            const bool hydrogen = element == " H" || (element == "  " && name.size() > 1 &&
                                                      (name[0] == 'H' || (numbered && name[1] == 'H')));
            if (hydrogen) continue;
        }
        out += line + "\n";
    }
    const fs::path path = dir / ("stripped_" + file.filename().string());
    write_file(path, out);
    return path;
}

// The differences of a run with placed hydrogens from a reference run: over
// the residues that have theta (3J-HnHa) or an S2 line in the reference.
struct Differences {
    double thetaRms = 0, thetaMax = 0, j3Rms = 0, j3Max = 0, s2Rms = 0, s2Max = 0;
    double j3SumOfSquares = 0;
    int thetaCount = 0, s2Count = 0;
    std::vector<std::string> outliers;  // glycines and cis peptides more than 20 degrees off
};

Differences differences(const Tables& reference, const Tables& placed, const std::string& what)
{
    Differences d;
    double thetaSquares = 0, s2Squares = 0;
    for (const auto& [r, row] : reference) {
        const auto other = placed.find(r);
        if (row.hasTheta) {
            EXPECT_TRUE(other != placed.end() && other->second.hasTheta) << what << ": residue " << r << " lost theta";
            if (other == placed.end() || !other->second.hasTheta) continue;
            const double theta = std::remainder(other->second.theta - row.theta, 360.0);
            const double j3 = other->second.j3 - row.j3;
            thetaSquares += theta * theta;
            d.j3SumOfSquares += j3 * j3;
            d.thetaMax = std::max(d.thetaMax, std::abs(theta));
            d.j3Max = std::max(d.j3Max, std::abs(j3));
            ++d.thetaCount;
            const auto previous = reference.find(r - 1);
            const bool cis = previous != reference.end() && std::abs(previous->second.omega) < 30.0;
            if ((row.name == " GLY" || cis) && std::abs(theta) > 20.0)
                d.outliers.push_back(row.name + " " + std::to_string(r));
        }
        if (row.hasS2) {
            EXPECT_TRUE(other != placed.end() && other->second.hasS2) << what << ": residue " << r << " lost S2";
            if (other == placed.end() || !other->second.hasS2) continue;
            const double s2 = other->second.s2 - row.s2;
            s2Squares += s2 * s2;
            d.s2Max = std::max(d.s2Max, std::abs(s2));
            ++d.s2Count;
        }
    }
    EXPECT_GT(d.thetaCount, 20) << what;
    EXPECT_GT(d.s2Count, 20) << what;
    d.thetaRms = std::sqrt(thetaSquares / d.thetaCount);
    d.j3Rms = std::sqrt(d.j3SumOfSquares / d.thetaCount);
    d.s2Rms = std::sqrt(s2Squares / d.s2Count);
    return d;
}

struct Limits {
    double thetaRms, thetaMax, j3Rms, j3Max, s2Rms, s2Max;
};

void expect_within(const Differences& d, const Limits& limits, const std::string& what)
{
    EXPECT_LE(d.thetaRms, limits.thetaRms) << what << ": theta RMS";
    EXPECT_LE(d.thetaMax, limits.thetaMax) << what << ": theta max";
    EXPECT_LE(d.j3Rms, limits.j3Rms) << what << ": 3J-HnHa RMS";
    EXPECT_LE(d.j3Max, limits.j3Max) << what << ": 3J-HnHa max";
    EXPECT_LE(d.s2Rms, limits.s2Rms) << what << ": S2 RMS";
    EXPECT_LE(d.s2Max, limits.s2Max) << what << ": S2 max";
    EXPECT_TRUE(d.outliers.empty()) << what << ": " << ::testing::PrintToString(d.outliers);
    std::printf("%-26s theta %5.2f %6.2f deg   3J-HnHa %5.3f %5.3f Hz   S2 %6.4f %6.4f\n", what.c_str(), d.thetaRms,
                d.thetaMax, d.j3Rms, d.j3Max, d.s2Rms, d.s2Max);
}

// The NMR ensemble 1d3z.pdb, every model: its refined hydrogens (current
// names) against hydrogens placed on its heavy atoms.
TEST(PlacedHydrogenAccuracy, EveryModelOfAnNmrEnsemble)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    TempDir dir;
    const fs::path file = shared / "data" / "1d3z.pdb";
    const fs::path heavy = stripped(file, dir.path());
    const Limits limits{3.5, 15.0, 0.35, 1.0, 0.003, 0.01};
    for (int model = 1; model <= 10; ++model) {
        const std::string k = std::to_string(model);
        const Tables own = run_tables(file, {"--model", k, "--hydrogen-names", "pdb"});
        const Tables placed = run_tables(heavy, {"--model", k, "--add-hydrogens"});
        expect_within(differences(own, placed, "1d3z.pdb model " + k), limits, "1d3z.pdb model " + k);
    }
}

// Structures with hydrogens placed by simulation setups (psfgen, CHARMM
// minimisation), and the crystal structure 1ubq.pdb, with the same heavy
// atoms as ubq.pdb, against ubq.pdb's hydrogens. In 5dfr_minimized.pdb,
// minimised with its hydrogens, the amide hydrogens stand a little out of
// the peptide plane: its 3J-HnHa differ by 0.608 Hz RMS, by 0.55 Hz RMS
// over the three structures together.
TEST(PlacedHydrogenAccuracy, StructuresFromSimulationSetups)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    TempDir dir;
    const fs::path data = shared / "data";
    const Tables ubq = run_tables(data / "ubq.pdb", {});
    const Tables dhfr = run_tables(data / "5dfr_minimized.pdb", {"--protein-only"});
    const struct {
        const char* what;
        const Tables& own;
        Tables placed;
        double j3Rms;
    } cases[] = {
        {"ubq.pdb", ubq, run_tables(stripped(data / "ubq.pdb", dir.path()), {"--add-hydrogens"}), 0.6},
        {"5dfr_minimized.pdb", dhfr,
         run_tables(stripped(data / "5dfr_minimized.pdb", dir.path()), {"--add-hydrogens", "--protein-only"}), 0.61},
        {"1ubq.pdb against ubq.pdb", ubq, run_tables(data / "1ubq.pdb", {"--add-hydrogens"}), 0.6},
    };
    double squares = 0;
    int count = 0;
    for (const auto& c : cases) {
        const Differences d = differences(c.own, c.placed, c.what);
        expect_within(d, {180.0, 180.0, c.j3Rms, 2.5, 0.008, 0.02}, c.what);
        squares += d.j3SumOfSquares;
        count += d.thetaCount;
    }
    EXPECT_LE(std::sqrt(squares / count), 0.6) << "3J-HnHa RMS over the three structures";

    // 5dfr_minimized.pdb's cis peptide, Gly121-Asp122, is among the residues
    // compared (and no outlier).
    ASSERT_TRUE(dhfr.count(121) && dhfr.count(122));
    EXPECT_EQ(dhfr.at(121).name, " GLY");
    EXPECT_LT(std::abs(dhfr.at(121).omega), 30.0);
    EXPECT_TRUE(dhfr.at(122).hasTheta);
}

// A crystal structure without hydrogens: every residue from 2 to 76 but the
// prolines has theta, 3J-HnHa and an S2 line; a run that keeps the
// structure's own hydrogens changes nothing.
TEST(PlacedHydrogenAccuracy, CrystalStructureGetsTheWholeTable)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent: no real structures";
    const Tables tables = run_tables(shared / "data" / "1ubq.pdb", {"--add-hydrogens"});
    int rows = 0;
    for (int r = 2; r <= 76; ++r) {
        ASSERT_TRUE(tables.count(r)) << r;
        const Row& row = tables.at(r);
        if (row.name == " PRO") continue;
        EXPECT_TRUE(row.hasTheta && row.j3 != kMarker && row.hasS2) << "residue " << r;
        ++rows;
    }
    EXPECT_EQ(rows, 72);  // 75 residues less prolines 19, 37 and 38

    TempDir dir;
    fs::create_directory(dir / "added");
    ASSERT_EQ(run_quelvar(dir / "added", {"-q", "--add-hydrogens", (shared / "data" / "ubq.pdb").string()}).status, 0);
    for (const char* table : {"Jc_pred.tab", "order_parameters.out"})
        EXPECT_EQ(read_file(dir / "added" / table), read_file(shared / "golden" / "ubq" / table)) << table;
}

}  // namespace
}  // namespace quelvar
