// The reading passes: fixed columns, 80-character pieces, the TER rule,
// sizing by the largest numbers, and what lands in the atom table.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pdb/pdb_fields.h"
#include "pdb/pdb_line_reader.h"
#include "pdb/read_pdb.h"
#include "store/structure_store.h"
#include "tests/test_support.h"

namespace quelvar {
namespace {

using testing::atom_line;
using testing::TempDir;
using testing::write_file;

TEST(IntegerField, DecimalConversionAndHybrid36)
{
    struct Case {
        const char* field;
        int expected;
    };
    const Case serials[] = {
        {"    1", 1},      {"99999", 99999},  {"  -12", -12},      {"   +7", 7},        {"     ", 0},
        {"*****", 0},      {" 12ab", 12},     {"1 2  ", 1},        {"\t  42", 42},      {"-    ", 0},
        {"A0000", 100000}, {"A0001", 100001}, {"ZZZZZ", 43770015}, {"a0000", 43770016}, {"zzzzz", 87440031},
        {"A000a", 0},      {"a000A", 0},      {" A000", 0},        {"A 000", 0},        {"00009", 9},
    };
    for (const Case& c : serials) EXPECT_EQ(read_int_field(c.field, 5), c.expected) << '"' << c.field << '"';

    const Case residues[] = {
        {"   1", 1},       {"9999", 9999},    {" -73", -73},     {"A000", 10000},
        {"ZZZZ", 1223055}, {"a000", 1223056}, {"zzzz", 2436111}, {"-999", -999},
    };
    for (const Case& c : residues) EXPECT_EQ(read_int_field(c.field, 4), c.expected) << '"' << c.field << '"';
}

TEST(CoordinateField, DoubleConversionRoundedToSingle)
{
    EXPECT_EQ(read_coordinate_field("     0.1", 8), static_cast<float>(0.1));
    EXPECT_EQ(read_coordinate_field("        ", 8), 0.0f);
    EXPECT_EQ(read_coordinate_field(" -12.345", 8), static_cast<float>(-12.345));
    EXPECT_TRUE(std::signbit(read_coordinate_field("  -0.000", 8)));
    EXPECT_TRUE(std::isnan(read_coordinate_field("     nan", 8)));
    EXPECT_TRUE(std::isinf(read_coordinate_field("    1e39", 8)));
    EXPECT_EQ(read_coordinate_field("1.5abcde", 8), 1.5f);
}

// Plain decimals are converted without the C library; every field, plain or
// not, must still give the bits of the C library's conversion.
TEST(CoordinateField, SameBitsAsTheCLibraryOnRandomFields)
{
    std::mt19937 rng(7);
    const char alphabet[] = "0123456789000.. -+e\tx";
    std::vector<std::string> fields = {"99999999", "-9999999", "0.000001", "1234567.", ".5      ", "   5.   ",
                                       "-.000000", "+0.00000", "  -0.000", "        ", "--1.0000", "1.2.3   "};
    for (int i = 0; i < 200000; ++i) {
        std::string field(8, ' ');
        const int start = static_cast<int>(rng() % 8);
        for (int k = start; k < 8; ++k) field[k] = alphabet[rng() % (sizeof alphabet - 1)];
        if (rng() % 2 == 0)  // mostly the common shape: digits, a point, three decimals
            field = std::to_string(static_cast<int>(rng() % 2000000) - 1000000).insert(0, 8, ' ');
        if (field.size() > 8) {
            field = field.substr(field.size() - 8);
            if (rng() % 2 == 0) field[5] = '.';
        }
        fields.push_back(field);
    }
    for (const std::string& field : fields) {
        const float expected = static_cast<float>(std::strtod(field.c_str(), nullptr));
        const float actual = read_coordinate_field(field.data(), 8);
        if (std::isnan(expected))
            EXPECT_TRUE(std::isnan(actual)) << '"' << field << '"';
        else
            ASSERT_EQ(std::bit_cast<std::uint32_t>(actual), std::bit_cast<std::uint32_t>(expected))
                << '"' << field << '"';
    }
}

TEST(PaddedRecord, ColumnsPastTheLineFeedReadAsBlanks)
{
    const std::string line = "ATOM      7  C\n";
    const PaddedRecord record = pad_record(line.data(), line.size());
    EXPECT_EQ(std::string(record.column + 12, 4), " C  ");
    EXPECT_EQ(std::string(record.column + 14, 66), std::string(66, ' '));
    EXPECT_EQ(record.column[80], '\0');
}

std::vector<std::string> pieces_of(const std::string& text)
{
    TempDir dir;
    write_file(dir / "in.pdb", text);
    const std::unique_ptr<PdbInput> input = Source::file(dir / "in.pdb").open();
    PdbLineReader reader(*input);
    std::vector<std::string> pieces;
    std::string_view piece;
    while (reader.next(piece)) pieces.emplace_back(piece);
    return pieces;
}

TEST(PdbLineReader, PiecesOfAtMostEightyCharacters)
{
    const std::string col80(80, 'x');
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"ab\ncd\n", {"ab\n", "cd\n"}},
        {"ab\ncd", {"ab\n", "cd"}},  // last line without a line feed
        {col80 + "\n", {col80, "\n"}},
        {col80 + "y\n", {col80, "y\n"}},
        {col80 + col80 + "zz", {col80, col80, "zz"}},
        {"", {}},
        {std::string("A\0B\n", 4), {std::string("A\0B\n", 4)}},
    };
    for (const Case& c : cases) EXPECT_EQ(pieces_of(c.text), c.pieces);
}

TEST(PdbLineReader, LongInputCrossesBufferBoundaries)
{
    std::string text;
    for (int i = 0; i < 20000; ++i) text += std::string(static_cast<std::size_t>(i % 97), 'a') + "\n";
    std::size_t total = 0;
    for (const std::string& piece : pieces_of(text)) {
        EXPECT_LE(piece.size(), 80u);
        total += piece.size();
    }
    EXPECT_EQ(total, text.size());
}

struct SizingCase {
    const char* name;
    std::string text;
    int maxSerial;
    int maxRes;
};

class Sizing : public ::testing::TestWithParam<SizingCase> {};

TEST_P(Sizing, TakesLargestNumbersOfUsableAtomLines)
{
    TempDir dir;
    write_file(dir / "in.pdb", GetParam().text);
    const std::string path = (dir / "in.pdb").string();
    EXPECT_EQ(read_maxSerialNum(Source::file(path)), GetParam().maxSerial);
    EXPECT_EQ(read_maxResNum(Source::file(path)), GetParam().maxRes);
}

const std::string a1 = atom_line(1, " N  ", "ALA", 1, 0, 0, 0);
const std::string a2 = atom_line(2, " CA ", "ALA", 1, 1, 0, 0);
const std::string b150 = atom_line(150, " CA ", "GLY", 12, 1, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, Sizing,
    ::testing::Values(SizingCase{"Sorted", a1 + a2 + b150, 150, 12},
                      SizingCase{"LastLineNotLargest", b150 + a1 + a2, 150, 12},
                      SizingCase{"HetatmSkipped", a1 + "HETATM  900  O   HOH A 900       0.000   0.000   0.000\n", 1,
                                 1},
                      SizingCase{"BareTerEndsReading", a1 + "TER\n" + b150, 1, 1},
                      SizingCase{"FullTerDoesNotEnd", a1 + "TER     151      GLY A  12\n" + b150, 150, 12},
                      SizingCase{"CrlfTerDoesNotEnd", a1 + "TER\r\n" + b150, 150, 12},
                      SizingCase{"EndAndEndmdlDoNotEnd", a1 + "ENDMDL\nEND\n" + b150, 150, 12},
                      SizingCase{"SerialBelowOneIsUnusable", a1 + atom_line(0, " CA ", "GLY", 40, 0, 0, 0), 1, 1},
                      SizingCase{"NegativeResidueNumbers", atom_line(5, " P  ", "DA", -73, 0, 0, 0), 5, -73},
                      SizingCase{"NoAtomLines", "REMARK nothing\n", 0, 0}, SizingCase{"TerFirst", "TER\n" + a1, 0, 0},
                      SizingCase{"Hybrid36",
                                 a1 + atom_line(99999, " O  ", "HOH", 9999, 0, 0, 0) +
                                     "ATOM  A0000  OH2 TIP3 A000      1.000   2.000   3.000\n",
                                 100000, 10000},
                      SizingCase{"AtomLineOfFourColumns", std::string("ATOM\n") + a1, 1, 1}),
    [](const ::testing::TestParamInfo<SizingCase>& info) { return info.param.name; });

TEST(UsableStructureDeath, NamesTheFileAndExitsWithOne)
{
    EXPECT_EXIT(as_program([&] { require_usable_structure(Source::file("empty.pdb"), 0, 0); }),
                ::testing::ExitedWithCode(1),
                "^ERROR> empty.pdb: no ATOM record with a serial number of at least 1 before the end of the file "
                "or a bare TER line.\n$");
    EXPECT_EXIT(as_program([&] { require_usable_structure(Source::file("dna.pdb"), 10, -73); }),
                ::testing::ExitedWithCode(1),
                "^ERROR> dna.pdb: no ATOM record with a residue number of at least 1.\n$");
}

TEST(ReadPdbDeath, OpenFailureMessagesOfEachPass)
{
    EXPECT_EXIT(as_program([&] { read_maxSerialNum(Source::file("/nonexistent/x.pdb")); }),
                ::testing::ExitedWithCode(1),
                "^ERROR> pdb/read_pdb.cpp \\(line [0-9]+\\): Error opening pdb file.\n"
                "ERROR> /nonexistent/x.pdb: No such file or directory\n$");
    EXPECT_EXIT(as_program([&] { read_maxResNum(Source::file("/nonexistent/x.pdb")); }), ::testing::ExitedWithCode(1),
                "^Error opening pdb file.$");
    StoreTables store(1, 1);
    EXPECT_EXIT(as_program([&] { readpdb(Source::file("/nonexistent/x.pdb"), store); }), ::testing::ExitedWithCode(1),
                "^Error opening file.$");
}

// Reads text into a store sized by the two scans, as a run does.
class ReadPdb : public ::testing::Test {
protected:
    void read(const std::string& text)
    {
        write_file(dir_ / "in.pdb", text);
        const Source source = Source::file(dir_ / "in.pdb");
        const int serials = read_maxSerialNum(source);
        const int residues = read_maxResNum(source);
        store_ = StoreTables(serials, residues);
        readpdb(source, store_);
        pdb = store_.pdb;
        ResidueName = store_.ResidueName;
        maxSerialNum = store_.maxSerialNum;
        maxResNum = store_.maxResNum;
    }
    TempDir dir_;
    StoreTables store_;
    // The tables read, by their names.
    PdbAtom* pdb = nullptr;
    char** ResidueName = nullptr;
    int maxSerialNum = 0;
    int maxResNum = 0;
};

TEST_F(ReadPdb, FillsEntriesByFixedColumns)
{
    read("REMARK x\n" + atom_line(3, "1HA ", "GLY", 2, 0.1, -2.5, 1e3) + a1);
    EXPECT_STREQ(pdb[3].atomName, "1HA ");
    EXPECT_STREQ(pdb[3].resName, "GLY");
    EXPECT_EQ(pdb[3].resNum, 2);
    EXPECT_EQ(pdb[3].coord.x, static_cast<float>(0.1));
    EXPECT_EQ(pdb[3].coord.y, -2.5f);
    EXPECT_EQ(pdb[3].coord.z, 1000.0f);
    EXPECT_STREQ(pdb[2].atomName, "");  // never written: reads as empty
    EXPECT_STREQ(pdb[2].resName, "");
    EXPECT_STREQ(ResidueName[1], "ALA");
    EXPECT_STREQ(ResidueName[2], "GLY");
}

TEST_F(ReadPdb, LaterLineWithSameSerialOverwritesEverything)
{
    read(atom_line(1, " CA ", "SER", 1, 1, 1, 1) + atom_line(2, " CA ", "GLY", 3, 0, 0, 0) +
         atom_line(1, " N  ", "THR", 2, 5, 6, 7));
    EXPECT_STREQ(pdb[1].atomName, " N  ");
    EXPECT_STREQ(pdb[1].resName, "THR");
    EXPECT_EQ(pdb[1].resNum, 2);
    EXPECT_EQ(pdb[1].coord.z, 7.0f);
    // ResidueName[1] refers to entry 1's name field, which the later line rewrote.
    EXPECT_STREQ(ResidueName[1], "THR");
    EXPECT_STREQ(ResidueName[2], "THR");
}

TEST_F(ReadPdb, ResidueWithoutAtomsHasEmptyName)
{
    read(a1 + atom_line(2, " CA ", "GLY", 4, 0, 0, 0));
    EXPECT_STREQ(ResidueName[2], "");
    EXPECT_STREQ(ResidueName[3], "");
    EXPECT_STREQ(ResidueName[4], "GLY");
}

TEST_F(ReadPdb, ResidueNumbersBelowOneStayInAtomTableOnly)
{
    read(atom_line(1, " P  ", " DA", -73, 1, 2, 3) + atom_line(2, " CA ", "ALA", 1, 0, 0, 0) +
         atom_line(3, " O  ", "HOH", 0, 0, 0, 0));
    EXPECT_EQ(maxResNum, 1);
    EXPECT_EQ(pdb[1].resNum, -73);
    EXPECT_STREQ(pdb[1].atomName, " P  ");
    EXPECT_EQ(pdb[3].resNum, 0);
    EXPECT_STREQ(ResidueName[1], "ALA");
}

TEST_F(ReadPdb, ShortAtomLinesReadMissingColumnsAsBlanks)
{
    read(std::string("ATOM      1  CA  ALA A   1       1.000   2.0\n") + "ATOM      2  N   ALA A   1\n");
    EXPECT_EQ(pdb[1].coord.x, 1.0f);
    EXPECT_EQ(pdb[1].coord.y, 2.0f);
    EXPECT_EQ(pdb[1].coord.z, 0.0f);
    EXPECT_STREQ(pdb[2].atomName, " N  ");
    EXPECT_EQ(pdb[2].coord.x, 0.0f);
}

TEST_F(ReadPdb, TextFromColumn81IsALineOfItsOwn)
{
    // A REMARK of 86 characters whose tail starts with ATOM is an ATOM line.
    const std::string tail = "ATOM      2  CB  ALA A   1       4.000   5.000   6.000\n";
    read(a1 + "REMARK" + std::string(74, ' ') + tail);
    EXPECT_STREQ(pdb[2].atomName, " CB ");
    EXPECT_EQ(pdb[2].coord.z, 6.0f);
}

}  // namespace
}  // namespace quelvar
