#include "store/structure_store.h"

#include <cstdio>
#include <cstdlib>

#include "support/failure.h"
#include "support/messages.h"
#include "support/nr_arrays.h"
#include "support/nrerror.h"
#include "support/offset_array.h"

namespace quelvar {

int maxSerialNum = 0;
int maxResNum = 0;

PdbAtom* pdb = nullptr;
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

namespace {

// readpdb points the rows of ResidueName at names in the atom table; the
// first row's original target is kept here so the character block can still
// be found when the store is released.
char* residueNameCharacters = nullptr;

[[noreturn]] void record_allocation_failure() { throw Failure(FailureKind::Memory, messages::kRecordAllocationFailed); }

}  // namespace

PdbAtom* allocation_structure(int lo, int hi)
{
    PdbAtom* table = allocate_offset_array<PdbAtom>(lo, hi, /*cleared=*/true);
    if (table == nullptr) record_allocation_failure();
    return table;
}

Coord* allocation_Coord(int lo, int hi)
{
    Coord* table = allocate_offset_array<Coord>(lo, hi);
    if (table == nullptr) record_allocation_failure();
    return table;
}

char** char2D(int rowLo, int rowHi, int colLo, int colHi)
{
    return allocate_offset_matrix<char>(rowLo, rowHi, colLo, colHi, messages::kMatrixRowsFailed,
                                        messages::kMatrixElementsFailed);
}

void free_structure(PdbAtom* table, int lo, int /*hi*/) { release_offset_array(table, lo); }

void free_Coord(Coord* table, int lo, int /*hi*/) { release_offset_array(table, lo); }

void free_char2D(char** matrix, int rowLo, int /*rowHi*/, int colLo, int /*colHi*/)
{
    release_offset_matrix(matrix, rowLo, colLo);
}

void allocate_tables(StoreTables& t, int serials, int residues, bool withResidueNames)
{
    t.maxSerialNum = serials;
    t.maxResNum = residues;
    t.Phi = vector(1, residues);
    t.Psi = vector(1, residues);
    t.Theta = vector(1, residues);
    t.Ome = vector(1, residues);
    t.JCcalcMatrix = matrix(1, residues, 1, 5);
    Matrix_Initialisierung(t.JCcalcMatrix, 1, residues, 1, 5, DEFAULTVALUE);
    t.pdb = allocation_structure(1, serials);
    if (withResidueNames) {
        t.ResidueName = char2D(1, residues, 1, 4);
        t.residueNameCharacters = t.ResidueName[1];
    }
    t.Hn_Coord = allocation_Coord(1, residues);
    t.N_Coord = allocation_Coord(1, residues);
    t.Ca_Coord = allocation_Coord(1, residues);
    t.Ha_Coord = allocation_Coord(1, residues);
    t.Co_Coord = allocation_Coord(1, residues);
    t.JcCaCbFree = vector(1, residues);
    t.S2 = vector(1, residues);
}

void release_tables(StoreTables& t)
{
    const int residues = t.maxResNum;
    free_vector(t.S2, 1, residues);
    free_vector(t.JcCaCbFree, 1, residues);
    free_Coord(t.Co_Coord, 1, residues);
    free_Coord(t.Ha_Coord, 1, residues);
    free_Coord(t.Ca_Coord, 1, residues);
    free_Coord(t.N_Coord, 1, residues);
    free_Coord(t.Hn_Coord, 1, residues);
    if (t.ResidueName != nullptr) {
        t.ResidueName[1] = t.residueNameCharacters;
        free_char2D(t.ResidueName, 1, residues, 1, 4);
    }
    free_structure(t.pdb, 1, t.maxSerialNum);
    free_matrix(t.JCcalcMatrix, 1, residues, 1, 5);
    free_vector(t.Ome, 1, residues);
    free_vector(t.Theta, 1, residues);
    free_vector(t.Psi, 1, residues);
    free_vector(t.Phi, 1, residues);
    const int serials = t.maxSerialNum;
    t = StoreTables{};
    t.maxSerialNum = serials;
    t.maxResNum = residues;
}

StoreTables bound_tables()
{
    return {maxSerialNum, maxResNum, pdb,      ResidueName, residueNameCharacters,
            Hn_Coord,     N_Coord,   Ca_Coord, Ha_Coord,    Co_Coord,
            Phi,          Psi,       Ome,      Theta,       JcCaCbFree,
            JCcalcMatrix, S2};
}

void bind_tables(const StoreTables& t)
{
    maxSerialNum = t.maxSerialNum;
    maxResNum = t.maxResNum;
    pdb = t.pdb;
    ResidueName = t.ResidueName;
    residueNameCharacters = t.residueNameCharacters;
    Hn_Coord = t.Hn_Coord;
    N_Coord = t.N_Coord;
    Ca_Coord = t.Ca_Coord;
    Ha_Coord = t.Ha_Coord;
    Co_Coord = t.Co_Coord;
    Phi = t.Phi;
    Psi = t.Psi;
    Ome = t.Ome;
    Theta = t.Theta;
    JcCaCbFree = t.JcCaCbFree;
    JCcalcMatrix = t.JCcalcMatrix;
    S2 = t.S2;
}

void allocate_store()
{
    // The globals take the tables also when a failed allocation leaves the
    // run by an exception (an in-process driver), so release_store frees
    // what was had.
    struct BindOnExit {
        StoreTables tables;
        ~BindOnExit() { bind_tables(tables); }
    } allocated;
    allocate_tables(allocated.tables, maxSerialNum, maxResNum);
}

void release_store()
{
    StoreTables tables = bound_tables();
    release_tables(tables);
    bind_tables(tables);
}

}  // namespace quelvar
