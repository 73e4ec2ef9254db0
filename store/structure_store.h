#pragma once
// The structure store: every table that the stages of a run exchange.
//
// Each table is offset-indexed with lower bound 1 and an inclusive upper
// bound. The atom table is indexed by atom serial number (1..maxSerialNum);
// every per-residue table by residue number (1..maxResNum).
//
//   table          element    filled by            read by
//   pdb            PdbAtom    readpdb              readCoord, calc_S2
//   ResidueName    char*      readpdb              calcJcCaCbFree, calcCouplings, calc_S2
//   Hn_Coord ...   Coord      readCoord            calcPhiPsiOmega
//     (Hn_Coord, N_Coord, Ca_Coord, Ha_Coord, Co_Coord)
//   Phi Psi Ome    float      calcPhiPsiOmega      calcCouplings
//   Theta          float      calcPhiPsiOmega      calcCouplings
//   JcCaCbFree     float      calcJcCaCbFree       calcCouplings
//   JCcalcMatrix   float[5]   allocate_store (all DEFAULTVALUE), calcCouplings
//   S2             float      calc_S2

#include "store/records.h"

namespace quelvar {

extern int maxSerialNum;
extern int maxResNum;

extern PdbAtom* pdb;
// ResidueName: allocated by allocate_store as rows 1..maxResNum of 4
// characters each (one block, row r at r * 4). readpdb then points row r at
// the resName of the last atom of residue r in the atom table `pdb`, so that
// after reading every row aliases a record of `pdb` (or, for a residue
// number without atoms, still its own empty row). Consequences:
//   - `pdb` must outlive every use of ResidueName;
//   - release_store puts row 1 back (allocate_store keeps its original
//     target) before free_char2D, which frees the block through row 1;
//   - a test or caller that assigns rows must leave row 1 restorable the
//     same way (assign through ResidueName[r] = ..., never free rows).
extern char** ResidueName;
extern Coord* Hn_Coord;
extern Coord* N_Coord;
extern Coord* Ca_Coord;
extern Coord* Ha_Coord;
extern Coord* Co_Coord;
extern float* Phi;
extern float* Psi;
extern float* Ome;
extern float* Theta;
extern float* JcCaCbFree;
extern float** JCcalcMatrix;
extern float* S2;

// Record allocators of the store. A table that cannot be obtained ends the run.
// allocation_structure clears its records, so that entries no ATOM line
// writes read as empty (empty names match no atom name).
PdbAtom* allocation_structure(int lo, int hi);
Coord* allocation_Coord(int lo, int hi);
char** char2D(int rowLo, int rowHi, int colLo, int colHi);
void free_structure(PdbAtom* table, int lo, int hi);
void free_Coord(Coord* table, int lo, int hi);
void free_char2D(char** matrix, int rowLo, int rowHi, int colLo, int colHi);

// Every table of the store as one value. The globals above are one such
// set; an in-process engine (frames/) keeps sets of its own and points the
// globals at one of them while the stages run (bind_tables).
struct StoreTables {
    int maxSerialNum = 0;
    int maxResNum = 0;
    PdbAtom* pdb = nullptr;
    char** ResidueName = nullptr;
    char* residueNameCharacters = nullptr;  // row 1's own block, for the release
    Coord* Hn_Coord = nullptr;
    Coord* N_Coord = nullptr;
    Coord* Ca_Coord = nullptr;
    Coord* Ha_Coord = nullptr;
    Coord* Co_Coord = nullptr;
    float* Phi = nullptr;
    float* Psi = nullptr;
    float* Ome = nullptr;
    float* Theta = nullptr;
    float* JcCaCbFree = nullptr;
    float** JCcalcMatrix = nullptr;
    float* S2 = nullptr;
};

// Allocates every table of tables for serials atoms and residues rows, in
// the fixed order of the run, each stored as soon as it is had (so that a
// run left by an exception midway can release what was allocated), and
// fills JCcalcMatrix with DEFAULTVALUE; without residue names when
// withResidueNames is false (ResidueName stays null).
void allocate_tables(StoreTables& tables, int serials, int residues, bool withResidueNames = true);
// Gives every table of tables back (ResidueName through its row 1 as
// allocated) and leaves them null.
void release_tables(StoreTables& tables);

// The tables the globals point at, and pointing the globals at tables.
StoreTables bound_tables();
void bind_tables(const StoreTables& tables);

// allocate_tables for the current maxSerialNum and maxResNum, bound to the
// globals.
void allocate_store();
// Gives every table of the globals back (the run ends clean under leak
// checkers).
void release_store();

}  // namespace quelvar
