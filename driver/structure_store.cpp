#include "driver/structure_store.h"

#include <cstdio>
#include <cstdlib>

#include "support/end_run.h"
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

[[noreturn]] void record_allocation_failure()
{
    std::fputs(messages::kRecordAllocationFailed, stderr);
    end_run(1);
}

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

void allocate_store()
{
    Phi = vector(1, maxResNum);
    Psi = vector(1, maxResNum);
    Theta = vector(1, maxResNum);
    Ome = vector(1, maxResNum);
    JCcalcMatrix = matrix(1, maxResNum, 1, 5);
    Matrix_Initialisierung(JCcalcMatrix, 1, maxResNum, 1, 5, DEFAULTVALUE);
    pdb = allocation_structure(1, maxSerialNum);
    ResidueName = char2D(1, maxResNum, 1, 4);
    residueNameCharacters = ResidueName[1];
    Hn_Coord = allocation_Coord(1, maxResNum);
    N_Coord = allocation_Coord(1, maxResNum);
    Ca_Coord = allocation_Coord(1, maxResNum);
    Ha_Coord = allocation_Coord(1, maxResNum);
    Co_Coord = allocation_Coord(1, maxResNum);
    JcCaCbFree = vector(1, maxResNum);
    S2 = vector(1, maxResNum);
}

void release_store()
{
    free_vector(S2, 1, maxResNum);
    free_vector(JcCaCbFree, 1, maxResNum);
    free_Coord(Co_Coord, 1, maxResNum);
    free_Coord(Ha_Coord, 1, maxResNum);
    free_Coord(Ca_Coord, 1, maxResNum);
    free_Coord(N_Coord, 1, maxResNum);
    free_Coord(Hn_Coord, 1, maxResNum);
    if (ResidueName != nullptr) {
        ResidueName[1] = residueNameCharacters;
        free_char2D(ResidueName, 1, maxResNum, 1, 4);
    }
    free_structure(pdb, 1, maxSerialNum);
    free_matrix(JCcalcMatrix, 1, maxResNum, 1, 5);
    free_vector(Ome, 1, maxResNum);
    free_vector(Theta, 1, maxResNum);
    free_vector(Psi, 1, maxResNum);
    free_vector(Phi, 1, maxResNum);

    S2 = JcCaCbFree = Ome = Theta = Psi = Phi = nullptr;
    Co_Coord = Ha_Coord = Ca_Coord = N_Coord = Hn_Coord = nullptr;
    ResidueName = nullptr;
    residueNameCharacters = nullptr;
    pdb = nullptr;
    JCcalcMatrix = nullptr;
}

}  // namespace quelvar
