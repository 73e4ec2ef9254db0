// The contact model of the order parameters and "order_parameters.out".

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "geometry/geometry_primitives.h"
#include "prediction/contact_sums.h"
#include "prediction/order_parameters.h"
#include "store/structure_store.h"
#include "tests/test_support.h"

namespace quelvar {
namespace {

using testing::TempDir;

TEST(HeavyAtom, ElementLetterInSecondColumn)
{
    struct Case {
        const char* name;
        bool heavy;
    };
    const Case cases[] = {{" CA ", true},  {" N  ", true},  {" OG1", true},  {" SD ", true},  {" C  ", true},
                          {" HN ", false}, {"1HB ", false}, {"HD21", false}, {"CA  ", false}, {"SE  ", false},
                          {"NN  ", false}, {"CC  ", false}, {"", false},     {" P  ", false}, {" H  ", false}};
    for (const Case& c : cases) {
        PdbAtom atom{};
        std::strcpy(atom.atomName, c.name);
        EXPECT_EQ(is_heavy_atom(atom), c.heavy) << '"' << c.name << '"';
    }
}

void put(StoreTables& store, int serial, const char* name, const char* resName, int resNum, Coord coord)
{
    std::strcpy(store.pdb[serial].atomName, name);
    std::strcpy(store.pdb[serial].resName, resName);
    store.pdb[serial].resNum = resNum;
    store.pdb[serial].coord = coord;
}

float add_term(float sum, float d)
{
    return static_cast<float>(static_cast<double>(sum) + std::exp(-static_cast<double>(d)));
}

// The order parameters of the store's atom table, as the file holds them.
std::string run_calc_S2(StoreTables& store)
{
    compute_S2(store.pdb, store.S2, store.maxSerialNum, store.maxResNum);
    return testing::written_by(
        [&](std::FILE* out) { write_order_parameters(out, store.ResidueName, store.S2, store.maxResNum); });
}

TEST(CalcS2, SumsOverHeavyPartnersOfOtherResidues)
{
    StoreTables store(9, 3);
    char names[3][4] = {"ALA", "GLN", "SER"};
    for (int r = 1; r <= 3; ++r) store.ResidueName[r] = names[r - 1];
    put(store, 1, " N  ", "ALA", 1, {0, 0, 0});
    put(store, 2, " O  ", "ALA", 1, {1, 0, 0});
    put(store, 3, " CA ", "ALA", 1, {5, 0, 0});  // same residue as the O: never pairs with it
    put(store, 4, " HN ", "GLN", 2, {2, 0, 0});
    put(store, 5, " N  ", "GLN", 2, {2, 1, 0});
    put(store, 6, "1HB ", "GLN", 2, {1, 0, 0});  // not heavy
    put(store, 7, " CA ", "DA", -3, {2, 0, 2});  // residue below 1: still a partner
    put(store, 8, " HN ", "SER", 3, {10, 0, 0});
    put(store, 9, " CB ", "SER", 3, {1, 0, 0});  // at the oxygen's position: adds exp(0) = 1

    const std::string out = run_calc_S2(store);

    // Amide sum of residue 2: heavy partners 1, 2, 3, 7 and 9, in that order.
    float hn2 = 0.0f;
    for (const float d : {2.0f, 1.0f, 3.0f, 2.0f, 1.0f}) hn2 = add_term(hn2, d);
    float o1 = 0.0f;
    for (const int b : {5, 7, 9}) o1 = add_term(o1, dist(store.pdb[2].coord, store.pdb[b].coord));
    const float expected =
        static_cast<float>(std::tanh(0.8 * static_cast<double>(hn2) + 0.8 * static_cast<double>(o1)));
    EXPECT_EQ(store.S2[1], 0.0f);
    EXPECT_EQ(store.S2[2], expected);

    char line[64];
    std::snprintf(line, sizeof line, "GLN_2    %10.3f\n", static_cast<double>(expected) - 0.1);
    EXPECT_EQ(out.substr(0, 20), line);
}

TEST(CalcS2, ProlineGetsNoLineAndClearsPrecedingCarbonyl)
{
    StoreTables store(6, 3);
    char names[3][4] = {"ALA", "PRO", "GLY"};
    for (int r = 1; r <= 3; ++r) store.ResidueName[r] = names[r - 1];
    put(store, 1, " O  ", "ALA", 1, {0, 0, 0});
    put(store, 2, " HN ", "PRO", 2, {1, 0, 0});  // a proline's amide H adds nothing
    put(store, 3, " N  ", "PRO", 2, {0, 1, 0});
    put(store, 4, " O  ", "PRO", 2, {0, 2, 0});
    put(store, 5, " N  ", "GLY", 3, {0, 3, 0});
    put(store, 6, " CA ", "GLY", 3, {0, 4, 0});

    const std::string out = run_calc_S2(store);
    EXPECT_EQ(store.S2[2], 0.0f);
    EXPECT_NE(store.S2[3], 0.0f);  // the proline's own carbonyl still counts for residue 3
    EXPECT_EQ(out.find("PRO_2"), std::string::npos);
    EXPECT_EQ(out.rfind("GLY_3    ", 0), 0u);
}

TEST(CalcS2, LineFormatAndShift)
{
    // Residue 2 named GLN with S2 = 0.8 is 19 characters before its newline;
    // a small S2 prints negative; a residue without atoms begins with "_".
    StoreTables store(5, 1234);
    char gln[] = "GLN";
    store.ResidueName[2] = gln;
    // The O of residue 1 sees a heavy atom of residue 2 at distance 0 and one
    // at distance d, chosen so that S2[2] = tanh(0.8 (1 + exp(-d))) = 0.8.
    put(store, 1, " O  ", "ALA", 1, {0, 0, 0});
    put(store, 2, " N  ", "GLN", 2, {0, 0, 0});
    put(store, 3, " CA ", "GLN", 2, {static_cast<float>(-std::log(std::atanh(0.8) / 0.8 - 1.0)), 0, 0});
    // Far away, the O of residue 1233 gives residue 1234 an S2 of 0.05.
    put(store, 4, " O  ", "ALA", 1233, {100, 0, 0});
    put(store, 5, " C  ", "ALA", 1, {100, static_cast<float>(-std::log(std::atanh(0.05) / 0.8)), 0});
    const std::string out = run_calc_S2(store);
    EXPECT_EQ(out, "GLN_2         0.700\n_1234     -0.050\n");
}

TEST(CalcS2, NoHydrogensStillGiveCarbonylLines)
{
    StoreTables store(3, 2);
    char ala[] = "ALA";
    store.ResidueName[1] = store.ResidueName[2] = ala;
    put(store, 1, " O  ", "ALA", 1, {0, 0, 0});
    put(store, 2, " H  ", "ALA", 2, {1, 0, 0});
    put(store, 3, " N  ", "ALA", 2, {1.5f, 0, 0});
    EXPECT_EQ(run_calc_S2(store).rfind("ALA_2", 0), 0u);
    EXPECT_EQ(store.S2[2], static_cast<float>(std::tanh(0.8 * static_cast<double>(add_term(0.0f, 1.5f)))));
}

// calc_S2 writes into the folder it is given what the writer writes, and the
// literal sums chosen at run time give the same file.
TEST(CalcS2, FolderFileEqualsStreamAndLiteralSumsAgree)
{
    StoreTables store(4, 2);
    char names[2][4] = {"ALA", "GLN"};
    for (int r = 1; r <= 2; ++r) store.ResidueName[r] = names[r - 1];
    put(store, 1, " O  ", "ALA", 1, {1, 0, 0});
    put(store, 2, " CA ", "ALA", 1, {0, 0, 0});
    put(store, 3, " HN ", "GLN", 2, {2, 0, 0});
    put(store, 4, " N  ", "GLN", 2, {2.5f, 0.5f, 0});
    const std::string streamed = run_calc_S2(store);
    ASSERT_FALSE(streamed.empty());
    for (const ContactSumsMethod method : {ContactSumsMethod::Automatic, ContactSumsMethod::Literal}) {
        TempDir dir;
        OutputFiles files;
        calc_S2(store.pdb, store.S2, store.maxSerialNum, store.maxResNum, store.ResidueName, files,
                {method, 1, dir.path().c_str()});
        files.commit();
        EXPECT_EQ(testing::read_file(dir / "order_parameters.out"), streamed);
    }
}

}  // namespace
}  // namespace quelvar
