// libFuzzer target: any input text goes through the reading passes and every
// stage of a run, in-process, against a temporary file in a temporary
// working directory. A run that fails with its message and status 1 is a
// valid outcome; a crash, a sanitizer report, a hang or a leak is a finding.
//
// The first byte of an input chooses the reading: its low five bits set
// --model 1, --chain A, --protein-only, --hydrogen-names pdb and an explicit
// --hydrogen-names classic; with none set the file is read as the plain run
// reads it (PDB text as it stands, mmCIF by content through the input
// layer). The rest is the file. Every successful run also computes the
// warnings, of either kind.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frames/lane_sums.h"
#include "geometry/torsions.h"
#include "input/input_format.h"
#include "input/selection.h"
#include "input/structure_records.h"
#include "input/structure_warnings.h"
#include "pdb/backbone_atoms.h"
#include "pdb/read_pdb.h"
#include "pdb/source.h"
#include "prediction/contact_sums.h"
#include "prediction/couplings.h"
#include "prediction/order_parameters.h"
#include "prediction/random_coil.h"
#include "store/structure_store.h"
#include "support/failure.h"

namespace {

// Larger tables are legal, but their cost grows with the numbers (a row of
// "Jc_pred.tab" per residue number), not with the input; the tests run them.
// Here they would only slow the search down.
constexpr int kMaxFuzzedSerial = 20'000;
constexpr int kMaxFuzzedResidue = 1'000;

std::string prepare_workspace()
{
    char pattern[] = "/tmp/quelvar-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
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
    // The frames' lane sums, on every build this processor runs: the same
    // bits wherever they compute (they decline non-finite coordinates).
    using frames::LaneContactSums;
    using frames::LaneKernel;
    for (const LaneKernel kernel : {LaneKernel::Portable, LaneKernel::Avx2, LaneKernel::Avx512}) {
        if (!frames::lane_kernel_available(kernel)) continue;
        const LaneContactSums lanes(pdb, maxSerialNum, maxResNum, kernel);
        std::vector<float> hn(rows, 0.0f), o(rows, 0.0f);
        if (!lanes.compute(pdb, hn.data(), o.data())) continue;
        // The lanes leave the carbonyl sums that the proline rule clears at
        // 0; every other sum is the literal one.
        std::vector<bool> cleared(rows, false);
        for (int a = 1; a <= maxSerialNum; ++a)
            if (clears_previous_carbonyl(pdb, a, maxResNum))
                cleared[static_cast<std::size_t>(pdb[a].resNum - 1)] = true;
        for (std::size_t r = 1; r < rows; ++r) {
            if (std::memcmp(&hn[r], &literalHn[r], sizeof(float)) != 0) std::abort();
            const float expected = cleared[r] ? 0.0f : literalO[r];
            if (std::memcmp(&o[r], &expected, sizeof(float)) != 0) std::abort();
        }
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

quelvar::Selection selection_of(std::uint8_t mode)
{
    quelvar::Selection selection;
    if (mode & 1) selection.model = 1;
    if (mode & 2) selection.chain = "A";
    if (mode & 4) selection.proteinOnly = true;
    if (mode & 8) selection.hydrogenNames = quelvar::HydrogenNames::Pdb;
    return selection;
}

// The program's reading of path under the mode byte, then its warnings.
void run_file(const char* path, std::uint8_t mode)
{
    using namespace quelvar;
    const Selection selection = selection_of(mode);
    const bool selected = (mode & 31) != 0 || detect_file_format(path) == InputFormat::Mmcif;
    if (!selected) {
        run_stages(path);
        structure_warnings(path, selection);
        return;
    }
    const SelectedStructure structure = select_structure(path, selection);
    serve_text(path, structure.records);
    try {
        run_stages(path);
    } catch (...) {
        withdraw_text(path);
        throw;
    }
    withdraw_text(path);
    selected_structure_warnings(structure, selection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = prepare_workspace();

    const std::uint8_t mode = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    try {
        run_file(path.c_str(), mode);
    } catch (const quelvar::Failure& failure) {
        if (failure.status() != 1) std::abort();
    }
    quelvar::release_store();
    return 0;
}
