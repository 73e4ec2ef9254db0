// The run's contact sums against the literal all-pairs loop: the same bits
// for every sum element, on real structures and on random ones, whatever the
// number of threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pdb/read_pdb.h"
#include "prediction/contact_sums.h"
#include "store/structure_store.h"
#include "tests/test_support.h"

namespace quelvar {
namespace {

namespace fs = std::filesystem;

// Sum elements of rows 0..residues (row 0 is never written and stays 0).
struct Sums {
    std::vector<float> hn, o;
    explicit Sums(int residues) : hn(static_cast<std::size_t>(residues) + 1, 0.0f), o(hn) {}
};

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

Sums literal_sums(const std::vector<PdbAtom>& table, int residues)
{
    Sums sums(residues);
    contact_sums_reference(table.data(), static_cast<int>(table.size()) - 1, residues, sums.hn.data(), sums.o.data());
    return sums;
}

Sums fast_sums(const std::vector<PdbAtom>& table, int residues, int threads, const bool* carbonylCleared = nullptr,
               ContactSumsOptions options = {})
{
    Sums sums(residues);
    contact_sums(table.data(), static_cast<int>(table.size()) - 1, residues, sums.hn.data(), sums.o.data(), threads,
                 carbonylCleared, options);
    return sums;
}

// Every element bit for bit, with the first difference in the message.
void expect_same_bits(const Sums& expected, const Sums& actual, const std::string& what)
{
    ASSERT_EQ(expected.hn.size(), actual.hn.size());
    for (std::size_t r = 0; r < expected.hn.size(); ++r) {
        ASSERT_EQ(bits(expected.hn[r]), bits(actual.hn[r]))
            << what << ": Hn_Sum[" << r << "] " << expected.hn[r] << " vs " << actual.hn[r];
        ASSERT_EQ(bits(expected.o[r]), bits(actual.o[r]))
            << what << ": O_Sum[" << r << "] " << expected.o[r] << " vs " << actual.o[r];
    }
}

// The runs compared with the literal sums: the run's settings on 1, 2 and 7
// threads; the portable build where the processor would take the AVX2 one;
// and bounding so loose that many sums end unresolved and are computed again.
struct FastRun {
    const char* name;
    int threads;
    ContactSumsOptions options;
};
const FastRun kFastRuns[] = {
    {"1 thread", 1, {}},
    {"2 threads", 2, {}},
    {"7 threads", 7, {}},
    {"portable build", 2, {ContactKernel::Portable, 32}},
    {"loose bounding", 2, {ContactKernel::Automatic, 4}},
};

void expect_fast_equals_literal(const std::vector<PdbAtom>& table, int residues, const std::string& what)
{
    const Sums literal = literal_sums(table, residues);
    for (const FastRun& run : kFastRuns) {
        SCOPED_TRACE(what + ", " + run.name);
        expect_same_bits(literal, fast_sums(table, residues, run.threads, nullptr, run.options), what);
    }
}

// --- Real structures ----------------------------------------------------

// The atom table of a structure as the reading passes fill it (entry 0
// unused), and its largest residue number.
std::vector<PdbAtom> read_structure(const fs::path& path, int* residues)
{
    const StoreTables store = read_store(Source::file(path.string()));
    *residues = store.maxResNum;
    return std::vector<PdbAtom>(store.pdb, store.pdb + store.maxSerialNum + 1);
}

TEST(ContactSums, EqualLiteralOnEveryRealStructure)
{
    const fs::path shared = testing::shared_dir();
    if (shared.empty()) GTEST_SKIP() << "../shared is absent";
    int structures = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared / "data")) {
        if (entry.path().extension() != ".pdb") continue;
        int residues = 0;
        const std::vector<PdbAtom> table = read_structure(entry.path(), &residues);
        expect_fast_equals_literal(table, residues, entry.path().filename().string());
        ++structures;
    }
    EXPECT_GT(structures, 0);
}

// --- Random structures --------------------------------------------------

PdbAtom make_atom(const char* name, const char* resName, int resNum, float x, float y, float z)
{
    PdbAtom atom{};
    std::snprintf(atom.atomName, sizeof atom.atomName, "%s", name);
    std::snprintf(atom.resName, sizeof atom.resName, "%s", resName);
    atom.resNum = resNum;
    atom.coord = Coord{x, y, z};
    return atom;
}

// Queries, heavy partners and atoms that are neither, in the proportions of
// a protein with hydrogens; a few prolines.
const char* const kNames[] = {" HN ", " O  ", " N  ", " CA ", " C  ", " CB ", " OG1", " SD ", " HA ", "1HB ", "CA  "};
const char* const kResidueNames[] = {"ALA", "GLY", "PRO", "SER", "MET"};

enum class Layout {
    Chains,       // residues along random walks, as in a protein: near and far partners
    SparseCloud,  // atoms spread thinly: sums stay small, few terms matter
    DenseCloud,   // everything within a few angstrom: nothing far
    Extremes,     // a few coordinates NaN, infinite, or huge enough to overflow a square
};

struct RandomCase {
    const char* name;
    Layout layout;
    int residues;
    unsigned seed;
};

std::vector<PdbAtom> random_structure(const RandomCase& c)
{
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::uniform_int_distribution<int> pickName(0, std::size(kNames) - 1);
    std::uniform_int_distribution<int> pickResidue(0, std::size(kResidueNames) - 1);
    std::uniform_int_distribution<int> atomsPerResidue(4, 14);

    std::vector<PdbAtom> atoms;
    float walk[3] = {0, 0, 0};
    for (int r = -1; r <= c.residues; ++r) {  // residue numbers -1 and 0 are partners only
        const char* resName = kResidueNames[pickResidue(rng)];
        if (c.layout == Layout::Chains && rng() % 40 == 0)  // a new chain somewhere else
            for (float& w : walk) w = 60.0f * unit(rng);
        for (float& w : walk) w += 2.2f * unit(rng);
        const int n = atomsPerResidue(rng);
        for (int k = 0; k < n; ++k) {
            // Every residue has its amide hydrogen and carbonyl oxygen most of the time.
            const char* name = k == 0 ? " HN " : k == 1 ? " O  " : kNames[pickName(rng)];
            float p[3];
            for (int i = 0; i < 3; ++i) {
                switch (c.layout) {
                    case Layout::Chains:
                        p[i] = walk[i] + 1.5f * unit(rng);
                        break;
                    case Layout::SparseCloud:
                        p[i] = 400.0f * unit(rng);
                        break;
                    case Layout::DenseCloud:
                        p[i] = 3.0f * unit(rng);
                        break;
                    case Layout::Extremes:
                        p[i] = walk[i] + 1.5f * unit(rng);
                        break;
                }
            }
            if (c.layout == Layout::Extremes) {
                const unsigned pick = rng() % 60;
                if (pick == 0) p[rng() % 3] = std::numeric_limits<float>::quiet_NaN();
                if (pick == 1) p[rng() % 3] = std::numeric_limits<float>::infinity();
                if (pick == 2) p[rng() % 3] = -std::numeric_limits<float>::infinity();
                if (pick == 3) p[rng() % 3] = 3e38f;
                if (pick == 4) p[rng() % 3] = -0.0f;
            }
            atoms.push_back(make_atom(name, resName, r, p[0], p[1], p[2]));
        }
    }
    // Atom order no longer follows the residues: serial numbers shuffled,
    // and every tenth table entry left empty, as gaps in the numbering do.
    std::shuffle(atoms.begin(), atoms.end(), rng);
    std::vector<PdbAtom> table(1, PdbAtom{});
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (i % 10 == 9) table.push_back(PdbAtom{});
        table.push_back(atoms[i]);
    }
    return table;
}

// Random order loses the closeness of neighbours in the table; sorting by
// residue brings it back, as in a real file.
std::vector<PdbAtom> in_residue_order(std::vector<PdbAtom> table)
{
    std::stable_sort(table.begin() + 1, table.end(),
                     [](const PdbAtom& a, const PdbAtom& b) { return a.resNum < b.resNum; });
    return table;
}

class RandomStructures : public ::testing::TestWithParam<RandomCase> {};

TEST_P(RandomStructures, FastEqualsLiteral)
{
    const RandomCase& c = GetParam();
    const std::vector<PdbAtom> shuffled = random_structure(c);
    expect_fast_equals_literal(shuffled, c.residues, std::string(c.name) + " (random order)");
    expect_fast_equals_literal(in_residue_order(shuffled), c.residues, std::string(c.name) + " (residue order)");
}

INSTANTIATE_TEST_SUITE_P(Cases, RandomStructures,
                         ::testing::Values(RandomCase{"chains", Layout::Chains, 400, 1},
                                           RandomCase{"chains_small", Layout::Chains, 12, 2},
                                           RandomCase{"sparse", Layout::SparseCloud, 300, 3},
                                           RandomCase{"dense", Layout::DenseCloud, 60, 4},
                                           RandomCase{"extremes", Layout::Extremes, 300, 5},
                                           RandomCase{"extremes_again", Layout::Extremes, 300, 6}),
                         [](const ::testing::TestParamInfo<RandomCase>& info) { return std::string(info.param.name); });

// --- Small cases --------------------------------------------------------

TEST(ContactSums, LoneQueryWithOnlyFarPartnersKeepsItsTinyTerms)
{
    // The sum starts at 0, where even a term of a partner 100 A away counts.
    std::vector<PdbAtom> table(1, PdbAtom{});
    table.push_back(make_atom(" HN ", "ALA", 1, 0, 0, 0));
    for (int k = 0; k < 200; ++k)
        table.push_back(make_atom(" CA ", "GLY", 2 + k, 30.0f + 0.37f * static_cast<float>(k), 5.0f, -2.0f));
    expect_fast_equals_literal(table, 1, "far partners");
    const Sums fast = fast_sums(table, 1, 1);
    EXPECT_GT(fast.hn[1], 0.0f);
}

TEST(ContactSums, NonFiniteCoordinatesGiveTheLiteralNaN)
{
    // A carbonyl oxygen and two heavy partners with every mix of finite,
    // infinite and NaN coordinates on the axes. inf - inf makes the
    // processor's default NaN, whose sign is set, and NaN meets NaN in the
    // sums: the fast sums must still give the literal loop's NaN.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {1.5f, inf, -inf, nan, -nan};
    constexpr int kValues = std::size(values);
    for (int q = 0; q < kValues * kValues; ++q) {
        for (int p = 0; p < kValues * kValues * kValues; ++p) {
            std::vector<PdbAtom> table(1, PdbAtom{});
            table.push_back(make_atom(" N  ", "MET", 1, 0.0f, 0.0f, 0.0f));
            table.push_back(make_atom(" C  ", "ALA", -5, values[p % kValues], values[p / kValues % kValues],
                                      values[p / kValues / kValues]));
            table.push_back(make_atom(" O  ", "MET", 1, 1.5f, values[q % kValues], values[q / kValues]));
            table.push_back(make_atom(" N  ", "GLN", 2, 3.0f, 0.0f, -1.0f));
            table.push_back(make_atom(" HN ", "GLN", 2, values[p % kValues], 2.0f, values[q % kValues]));
            expect_fast_equals_literal(table, 2, "query " + std::to_string(q) + ", partner " + std::to_string(p));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

TEST(ContactSums, ClearedCarbonylSumsAreLeftAtZero)
{
    RandomCase c{"chains", Layout::Chains, 50, 11};
    const std::vector<PdbAtom> table = in_residue_order(random_structure(c));
    std::vector<bool> clearedRows(51, false);
    bool cleared[51] = {};
    for (int r = 1; r <= 50; r += 3) cleared[r] = clearedRows[r] = true;

    const Sums literal = literal_sums(table, 50);
    const Sums fast = fast_sums(table, 50, 2, cleared);
    for (int r = 1; r <= 50; ++r) {
        EXPECT_EQ(bits(fast.hn[r]), bits(literal.hn[r])) << r;
        EXPECT_EQ(bits(fast.o[r]), clearedRows[r] ? 0u : bits(literal.o[r])) << r;
    }
}

TEST(ContactSums, NothingToPairLeavesSumsAtZero)
{
    // Queries without heavy partners, and heavy atoms without queries.
    std::vector<PdbAtom> onlyQueries(1, PdbAtom{});
    onlyQueries.push_back(make_atom(" HN ", "ALA", 1, 0, 0, 0));
    onlyQueries.push_back(make_atom(" HN ", "ALA", 2, 1, 0, 0));
    std::vector<PdbAtom> onlyHeavy(1, PdbAtom{});
    onlyHeavy.push_back(make_atom(" CA ", "ALA", 1, 0, 0, 0));
    for (const std::vector<PdbAtom>* table : {&onlyQueries, &onlyHeavy}) {
        const Sums fast = fast_sums(*table, 2, 2);
        for (int r = 0; r <= 2; ++r) {
            EXPECT_EQ(bits(fast.hn[r]), 0u);
            EXPECT_EQ(bits(fast.o[r]), 0u);
        }
    }
}

}  // namespace
}  // namespace quelvar
