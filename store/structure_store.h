#pragma once
// The structure store: every table that the stages of a run exchange, held
// by one StoreTables value that the run (or a frames workspace) owns and
// hands to each stage.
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
//   JCcalcMatrix   float[5]   StoreTables (all DEFAULTVALUE), calcCouplings
//   S2             float      calc_S2

#include "store/records.h"

namespace quelvar {

// Record allocators of the store. A table that cannot be obtained throws
// the Failure "allocation failure in ivector\n" (kind Memory).
// allocation_structure clears its records, so that entries no ATOM line
// writes read as empty (empty names match no atom name).
PdbAtom* allocation_structure(int lo, int hi);
Coord* allocation_Coord(int lo, int hi);
char** char2D(int rowLo, int rowHi, int colLo, int colHi);
void free_structure(PdbAtom* table, int lo, int hi);
void free_Coord(Coord* table, int lo, int hi);
void free_char2D(char** matrix, int rowLo, int rowHi, int colLo, int colHi);

// The five backbone coordinate tables of a store (rows 1..maxResNum).
struct BackboneCoords {
    Coord* Hn_Coord;
    Coord* N_Coord;
    Coord* Ca_Coord;
    Coord* Ha_Coord;
    Coord* Co_Coord;
};

// The four torsion tables of a store (rows 1..maxResNum).
struct Torsions {
    float* Phi;
    float* Psi;
    float* Ome;
    float* Theta;
};

class StoreTables {
public:
    // No tables.
    StoreTables() = default;
    // Every table for serials atoms and residues rows, allocated in the
    // fixed order of the run (Phi, Psi, Theta, Ome, JCcalcMatrix, pdb,
    // ResidueName, the five coordinate tables, JcCaCbFree, S2), so that the
    // first allocation that fails decides the message; JCcalcMatrix filled
    // with DEFAULTVALUE; ResidueName every row empty. Without residue names
    // when withResidueNames is false (ResidueName stays null). A failure
    // gives back what was had and throws the allocator's Failure.
    StoreTables(int serials, int residues, bool withResidueNames = true);
    ~StoreTables();
    StoreTables(StoreTables&& other) noexcept;
    StoreTables& operator=(StoreTables&& other) noexcept;
    StoreTables(const StoreTables&) = delete;
    StoreTables& operator=(const StoreTables&) = delete;

    BackboneCoords backbone() const { return {Hn_Coord, N_Coord, Ca_Coord, Ha_Coord, Co_Coord}; }
    Torsions torsions() const { return {Phi, Psi, Ome, Theta}; }

    int maxSerialNum = 0;
    int maxResNum = 0;
    PdbAtom* pdb = nullptr;
    // Allocated as rows 1..maxResNum of 4 characters each (one block, row r
    // at r * 4), every row empty. readpdb then points row r at the resName
    // of the last atom of residue r in the atom table `pdb`, so that after
    // reading every row aliases a record of `pdb` (or, for a residue
    // number without atoms, still its own empty row). Consequences:
    //   - `pdb` must outlive every use of ResidueName (it does: both belong
    //     to this value);
    //   - the release puts row 1 back before free_char2D, which frees the
    //     block through row 1;
    //   - a caller that assigns rows assigns through ResidueName[r] = ...
    //     and never frees rows.
    char** ResidueName = nullptr;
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

private:
    void allocate(bool withResidueNames);
    void release() noexcept;
    void take(StoreTables& other) noexcept;

    char* residueNameCharacters_ = nullptr;  // row 1's own block, for the release
};

}  // namespace quelvar
