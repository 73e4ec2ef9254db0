// libFuzzer target: any input text goes through the reading passes and every
// stage of a run, in-process, against a temporary file in a temporary
// working directory. A run that fails with its message and status 1 is a
// valid outcome; a crash, a sanitizer report, a hang or a leak is a finding.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/structure_store.h"
#include "geometry/torsions.h"
#include "pdb/backbone_atoms.h"
#include "pdb/read_pdb.h"
#include "prediction/contact_sums.h"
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

// The run's contact sums must be the literal loop's, bit for bit, on every
// input: with the run's settings, on the portable build, and with bounding
// so loose that most sums are computed a second time.
void check_contact_sums()
{
    using namespace quelvar;
    const std::size_t rows = static_cast<std::size_t>(maxResNum) + 1;
    std::vector<float> literalHn(rows, 0.0f), literalO(rows, 0.0f);
    contact_sums_reference(pdb, maxSerialNum, maxResNum, literalHn.data(), literalO.data());
    const ContactSumsOptions runs[] = {{}, {ContactKernel::Portable, 32}, {ContactKernel::Automatic, 2}};
    for (const ContactSumsOptions& options : runs) {
        std::vector<float> hn(rows, 0.0f), o(rows, 0.0f);
        contact_sums(pdb, maxSerialNum, maxResNum, hn.data(), o.data(), 2, nullptr, options);
        if (std::memcmp(hn.data(), literalHn.data(), rows * sizeof(float)) != 0 ||
            std::memcmp(o.data(), literalO.data(), rows * sizeof(float)) != 0)
            std::abort();
    }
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
    check_contact_sums();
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
