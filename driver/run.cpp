#include "driver/run.h"

#include "driver/structure_store.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "pdb/read_pdb.h"
#include "prediction/couplings.h"
#include "prediction/random_coil.h"

namespace quelvar {

void run_structure(const RunOptions& options)
{
    const char* path = options.path;
    maxSerialNum = read_maxSerialNum(path);
    maxResNum = read_maxResNum(path);
    require_usable_structure(path, maxSerialNum, maxResNum);

    allocate_store();

    readpdb(path, pdb);
    readCoord(pdb, maxResNum, maxSerialNum);
    calcJcCaCbFree(maxResNum, JcCaCbFree);
    calcPhiPsiOmega(Phi, Psi, maxResNum);
    calcCouplings(maxResNum, options.outputFolder, options.karplus);
    calc_S2(pdb, S2, maxSerialNum, maxResNum, {options.sums, options.threads, options.outputFolder});
    if (options.inspectTables) options.inspectTables(store_coupling_rows(maxResNum), S2);

    release_store();
}

}  // namespace quelvar
