// Page scheme cost: one lookup in the embedded table, and a whole answer
// (lookup plus decompression) for a small page and for the largest library.
#include <benchmark/benchmark.h>

#include "app/assets/page_scheme.h"

using namespace fw::app::assets;

static void BM_AssetLookup(benchmark::State& state) {
    const AssetTable& table = embedded_assets();
    for (auto _ : state)
        benchmark::DoNotOptimize(table.find("/vendor/three-module/three.module.js"));
}
BENCHMARK(BM_AssetLookup);

static void BM_AssetLookupMiss(benchmark::State& state) {
    const AssetTable& table = embedded_assets();
    for (auto _ : state)
        benchmark::DoNotOptimize(table.find("/pages/no/such/asset.js"));
}
BENCHMARK(BM_AssetLookupMiss);

static void BM_ServeMainPage(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(serve_page(embedded_assets(), "/", RequestKind::navigation));
}
BENCHMARK(BM_ServeMainPage);

static void BM_ServeThreeCore(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            serve_page(embedded_assets(), "/vendor/three-module/three.core.js", RequestKind::subresource));
}
BENCHMARK(BM_ServeThreeCore)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
