#include "store/structure_store.h"

#include <utility>

#include "support/failure.h"
#include "support/messages.h"
#include "support/nr_arrays.h"
#include "support/nrerror.h"
#include "support/offset_array.h"

namespace quelvar {

namespace {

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

StoreTables::StoreTables(int serials, int residues, bool withResidueNames) : maxSerialNum(serials), maxResNum(residues)
{
    try {
        allocate(withResidueNames);
    } catch (...) {
        release();
        throw;
    }
}

// Each table is stored as soon as it is had, so that a failure midway gives
// back exactly what was allocated.
void StoreTables::allocate(bool withResidueNames)
{
    const int residues = maxResNum;
    Phi = vector(1, residues);
    Psi = vector(1, residues);
    Theta = vector(1, residues);
    Ome = vector(1, residues);
    JCcalcMatrix = matrix(1, residues, 1, 5);
    Matrix_Initialisierung(JCcalcMatrix, 1, residues, 1, 5, DEFAULTVALUE);
    pdb = allocation_structure(1, maxSerialNum);
    if (withResidueNames) {
        ResidueName = char2D(1, residues, 1, 4);
        residueNameCharacters_ = ResidueName[1];
        for (int r = 1; r <= residues; ++r) ResidueName[r][0] = '\0';
    }
    Hn_Coord = allocation_Coord(1, residues);
    N_Coord = allocation_Coord(1, residues);
    Ca_Coord = allocation_Coord(1, residues);
    Ha_Coord = allocation_Coord(1, residues);
    Co_Coord = allocation_Coord(1, residues);
    JcCaCbFree = vector(1, residues);
    S2 = vector(1, residues);
}

void StoreTables::release() noexcept
{
    const int residues = maxResNum;
    free_vector(S2, 1, residues);
    free_vector(JcCaCbFree, 1, residues);
    free_Coord(Co_Coord, 1, residues);
    free_Coord(Ha_Coord, 1, residues);
    free_Coord(Ca_Coord, 1, residues);
    free_Coord(N_Coord, 1, residues);
    free_Coord(Hn_Coord, 1, residues);
    if (ResidueName != nullptr) {
        ResidueName[1] = residueNameCharacters_;
        free_char2D(ResidueName, 1, residues, 1, 4);
    }
    free_structure(pdb, 1, maxSerialNum);
    free_matrix(JCcalcMatrix, 1, residues, 1, 5);
    free_vector(Ome, 1, residues);
    free_vector(Theta, 1, residues);
    free_vector(Psi, 1, residues);
    free_vector(Phi, 1, residues);
    S2 = JcCaCbFree = Ome = Theta = Psi = Phi = nullptr;
    Co_Coord = Ha_Coord = Ca_Coord = N_Coord = Hn_Coord = nullptr;
    ResidueName = nullptr;
    residueNameCharacters_ = nullptr;
    pdb = nullptr;
    JCcalcMatrix = nullptr;
}

void StoreTables::take(StoreTables& other) noexcept
{
    maxSerialNum = other.maxSerialNum;
    maxResNum = other.maxResNum;
    pdb = std::exchange(other.pdb, nullptr);
    ResidueName = std::exchange(other.ResidueName, nullptr);
    residueNameCharacters_ = std::exchange(other.residueNameCharacters_, nullptr);
    Hn_Coord = std::exchange(other.Hn_Coord, nullptr);
    N_Coord = std::exchange(other.N_Coord, nullptr);
    Ca_Coord = std::exchange(other.Ca_Coord, nullptr);
    Ha_Coord = std::exchange(other.Ha_Coord, nullptr);
    Co_Coord = std::exchange(other.Co_Coord, nullptr);
    Phi = std::exchange(other.Phi, nullptr);
    Psi = std::exchange(other.Psi, nullptr);
    Ome = std::exchange(other.Ome, nullptr);
    Theta = std::exchange(other.Theta, nullptr);
    JcCaCbFree = std::exchange(other.JcCaCbFree, nullptr);
    JCcalcMatrix = std::exchange(other.JCcalcMatrix, nullptr);
    S2 = std::exchange(other.S2, nullptr);
}

StoreTables::~StoreTables() { release(); }

StoreTables::StoreTables(StoreTables&& other) noexcept { take(other); }

StoreTables& StoreTables::operator=(StoreTables&& other) noexcept
{
    if (this != &other) {
        release();
        take(other);
    }
    return *this;
}

}  // namespace quelvar
