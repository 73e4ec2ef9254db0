#pragma once
// Glycine's two alpha hydrogens told apart by where they stand.
//
// Where an L-amino acid carries H and CB on its CA, glycine carries two
// hydrogens, and the naming schemes call them differently: CHARMM's " HA1"
// and the current PDB's " HA3" stand on the side where L-residues carry CB,
// " HA2" on the other side in both. The program reads " HA1" (also " HA "
// and "1HA ") as the alpha hydrogen of theta (HN-N-CA-HA), so a name on the
// other side turns glycine's theta by about 120 degrees and changes its
// 3J-HnHa. A selected reading therefore names them by their positions: the
// one on the CB side is " HA1", the other " HA2", whatever the file calls
// them, so that a structure gives one table in every naming. The same
// geometry names hydrogens that are placed rather than read.

#include <string_view>

namespace quelvar::input {

struct Point {
    double x, y, z;
};

// Where point stands relative to the plane of a residue's N, CA and C:
// (N - CA) x (C - CA) . (point - CA), positive on the side where an
// L-amino acid carries CB, negative on the other, zero in the plane (or
// for N, CA and C on one line); NaN for coordinates that are not finite.
double cb_side(const Point& n, const Point& ca, const Point& c, const Point& point);

// Of two hydrogens a and b on the CA of a residue with backbone n, ca, c:
// 0 when a stands on the CB side of b (a is " HA1"), 1 when b does, -1
// when their positions do not tell (equally far, or not finite).
int cb_side_hydrogen(const Point& n, const Point& ca, const Point& c, const Point& a, const Point& b);

// The side a glycine alpha hydrogen's name stands for: " HA1", " HA3" and
// " HA " (and "1HA ", which the program reads as " HA1") the CB side,
// " HA2" and "2HA " the other. Names are the four columns 13-16.
enum class NamedSide { None, CbSide, OtherSide };
NamedSide named_side(std::string_view name);

// Whether name (columns 13-16) is one of a glycine's alpha hydrogens.
inline bool is_glycine_alpha_hydrogen(std::string_view name) { return named_side(name) != NamedSide::None; }

// The names given to a glycine's alpha hydrogens.
inline constexpr char kCbSideName[] = " HA1";
inline constexpr char kOtherSideName[] = " HA2";

// The name of a glycine alpha hydrogen whose side its position cannot tell
// (a glycine without N, CA or C, with one alpha hydrogen or more than two,
// or with positions that do not decide): its own name, read as the program
// reads it (" HA1", " HA " and "1HA " as the alpha hydrogen of theta),
// except the current PDB's " HA3", which stands for the CB side and is
// " HA1". A lone " HA2" stays " HA2": it stands on the other side.
std::string_view name_without_positions(std::string_view name);

}  // namespace quelvar::input
