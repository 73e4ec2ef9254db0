// Quelvar: backbone torsions, scalar couplings and order parameters of one
// protein structure. main only orders the stages; every stage reads and
// fills the tables of the structure store.

#include <cstdio>

#include "driver/structure_store.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "pdb/read_pdb.h"
#include "prediction/couplings.h"
#include "prediction/order_parameters.h"
#include "prediction/random_coil.h"

int main(int argc, char** argv)
{
    using namespace quelvar;

    if (argc < 2) {
        std::fputs("INFO: pdb format input required!\nex.)\n> Quelvar 1ubq.pdb\n", stderr);
        return 1;
    }
    const char* path = argv[1];

    maxSerialNum = read_maxSerialNum(path);
    maxResNum = read_maxResNum(path);
    require_usable_structure(path, maxSerialNum, maxResNum);

    allocate_store();

    readpdb(path, pdb);
    readCoord(pdb, maxResNum, maxSerialNum);
    calcJcCaCbFree(maxResNum, JcCaCbFree);
    calcPhiPsiOmega(Phi, Psi, maxResNum);
    calcCouplings(maxResNum);
    calc_S2(pdb, S2, maxSerialNum, maxResNum);

    release_store();
    return 0;
}
