// Google Benchmark of the pieces of the order-parameter stage on one real
// structure (5dfr_minimized.pdb): the literal contact sums, the box walk and
// the lanes on 1 and 2 threads, what the automatic choice takes, and the
// reading pass that fills the atom table.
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

// The structure's tables, read once for the whole program (null when the
// structure is not there).
const quelvar::StoreTables* load_structure()
{
    static const quelvar::StoreTables* store = [] {
        if (!std::filesystem::exists(kStructure)) return static_cast<quelvar::StoreTables*>(nullptr);
        return new quelvar::StoreTables(quelvar::read_store(quelvar::Source::file(kStructure)));
    }();
    return store;
}

void BM_ContactSumsLiteral(benchmark::State& state)
{
    const quelvar::StoreTables* store = load_structure();
    if (store == nullptr) return state.SkipWithError("structure not found");
    for (auto _ : state) {
        std::vector<float> hn(store->maxResNum + 1, 0.0f), o(hn);
        quelvar::contact_sums_reference(store->pdb, store->maxSerialNum, store->maxResNum, hn.data(), o.data());
        benchmark::DoNotOptimize(hn.data());
    }
    state.counters["atoms"] = store->maxSerialNum;
}
BENCHMARK(BM_ContactSumsLiteral)->Unit(benchmark::kMillisecond);

// range(0): the method; range(1): threads.
void BM_ContactSums(benchmark::State& state)
{
    const quelvar::StoreTables* store = load_structure();
    if (store == nullptr) return state.SkipWithError("structure not found");
    quelvar::ContactSumsOptions options;
    options.method = static_cast<quelvar::ContactSumsMethod>(state.range(0));
    options.threads = static_cast<int>(state.range(1));
    const quelvar::ContactSums engine(store->pdb, store->maxSerialNum, store->maxResNum, options);
    for (auto _ : state) {
        std::vector<float> hn(store->maxResNum + 1, 0.0f), o(hn);
        engine.compute(store->pdb, hn.data(), o.data());
        benchmark::DoNotOptimize(hn.data());
    }
    state.counters["atoms"] = store->maxSerialNum;
    state.counters["method"] = static_cast<double>(engine.method());
}
BENCHMARK(BM_ContactSums)
    ->ArgNames({"method", "threads"})
    ->ArgsProduct({{static_cast<long>(quelvar::ContactSumsMethod::Automatic),
                    static_cast<long>(quelvar::ContactSumsMethod::Boxes),
                    static_cast<long>(quelvar::ContactSumsMethod::Lanes)},
                   {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ReadPdb(benchmark::State& state)
{
    const quelvar::StoreTables* loaded = load_structure();
    if (loaded == nullptr) return state.SkipWithError("structure not found");
    const quelvar::Source source = quelvar::Source::file(kStructure);
    quelvar::StoreTables store(loaded->maxSerialNum, loaded->maxResNum);
    for (auto _ : state) benchmark::DoNotOptimize(quelvar::readpdb(source, store));
    state.SetItemsProcessed(state.iterations() * loaded->maxSerialNum);
}
BENCHMARK(BM_ReadPdb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
