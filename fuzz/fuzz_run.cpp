// libFuzzer target: any input text goes through the reading passes and every
// stage of a run, in-process, against a temporary file in a temporary
// working directory. A run that fails with its message and status 1 is a
// valid outcome; a crash, a sanitizer report, a hang or a leak is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/structure_store.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "pdb/read_pdb.h"
#include "prediction/couplings.h"
#include "prediction/order_parameters.h"
#include "prediction/random_coil.h"
#include "support/end_run.h"

namespace {

struct RunEnded {
    int status;
};

[[noreturn]] void leave_run(int status) { throw RunEnded{status}; }

// Larger tables are legal, but their cost grows with the numbers (a row of
// "Jc_pred.tab" per residue number), not with the input; the tests run them.
// Here they would only slow the search down.
constexpr int kMaxFuzzedSerial = 20'000;
constexpr int kMaxFuzzedResidue = 1'000;

std::string prepare_workspace()
{
    char pattern[] = "/tmp/quelvar-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
    quelvar::set_end_run_handler(leave_run);
    return std::string(pattern) + "/input.pdb";
}

void run_stages(const char* path)
{
    using namespace quelvar;
    maxSerialNum = read_maxSerialNum(path);
    maxResNum = read_maxResNum(path);
    require_usable_structure(path, maxSerialNum, maxResNum);
    if (maxSerialNum > kMaxFuzzedSerial || maxResNum > kMaxFuzzedResidue) return;
    allocate_store();
    readpdb(path, pdb);
    readCoord(pdb, maxResNum, maxSerialNum);
    calcJcCaCbFree(maxResNum, JcCaCbFree);
    calcPhiPsiOmega(Phi, Psi, maxResNum);
    calcCouplings(maxResNum);
    calc_S2(pdb, S2, maxSerialNum, maxResNum);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = prepare_workspace();

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    try {
        run_stages(path.c_str());
    } catch (const RunEnded& ended) {
        if (ended.status != 1) std::abort();
    }
    quelvar::release_store();
    return 0;
}
