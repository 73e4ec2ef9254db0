// Google Benchmark of the pieces of the order-parameter stage on one real
// structure (5dfr_minimized.pdb): the literal contact sums, the run's contact
// sums on 1 and 2 threads, and the reading pass that fills the atom table.
// The ratios and the whole run are in quelvar_bench.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdb/read_pdb.h"
#include "prediction/contact_sums.h"
#include "store/structure_store.h"

namespace {

const std::string kStructure = std::string(QUELVAR_BENCH_DATA) + "/5dfr_minimized.pdb";

// Loads the structure into the store once for the whole program.
bool load_structure()
{
    static const bool loaded = [] {
        if (!std::filesystem::exists(kStructure)) return false;
        quelvar::maxSerialNum = quelvar::read_maxSerialNum(kStructure.c_str());
        quelvar::maxResNum = quelvar::read_maxResNum(kStructure.c_str());
        quelvar::allocate_store();
        quelvar::readpdb(kStructure.c_str(), quelvar::pdb);
        return true;
    }();
    return loaded;
}

void BM_ContactSumsLiteral(benchmark::State& state)
{
    if (!load_structure()) return state.SkipWithError("structure not found");
    for (auto _ : state) {
        std::vector<float> hn(quelvar::maxResNum + 1, 0.0f), o(hn);
        quelvar::contact_sums_reference(quelvar::pdb, quelvar::maxSerialNum, quelvar::maxResNum, hn.data(), o.data());
        benchmark::DoNotOptimize(hn.data());
    }
    state.counters["atoms"] = quelvar::maxSerialNum;
}
BENCHMARK(BM_ContactSumsLiteral)->Unit(benchmark::kMillisecond);

void BM_ContactSums(benchmark::State& state)
{
    if (!load_structure()) return state.SkipWithError("structure not found");
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<float> hn(quelvar::maxResNum + 1, 0.0f), o(hn);
        quelvar::contact_sums(quelvar::pdb, quelvar::maxSerialNum, quelvar::maxResNum, hn.data(), o.data(), threads);
        benchmark::DoNotOptimize(hn.data());
    }
    state.counters["atoms"] = quelvar::maxSerialNum;
}
BENCHMARK(BM_ContactSums)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadPdb(benchmark::State& state)
{
    if (!load_structure()) return state.SkipWithError("structure not found");
    for (auto _ : state) benchmark::DoNotOptimize(quelvar::readpdb(kStructure.c_str(), quelvar::pdb));
    state.SetItemsProcessed(state.iterations() * quelvar::maxSerialNum);
}
BENCHMARK(BM_ReadPdb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
