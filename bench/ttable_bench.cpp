// Time to allocate a large transposition table with every page in memory, as "setoption name Hash" pays it.
#include <benchmark/benchmark.h>

#include "search/ttable.h"

namespace {

// One allocation per run: the first touch of fresh memory is the cost, and a repeat would find the
// pages the previous one just gave back.
void allocateTable(benchmark::State& state) {
    const int megabytes = int(state.range(0));
    for (auto _ : state) {
        ttAlloc(megabytes);
        benchmark::DoNotOptimize(transpositionTable.buckets);
        state.PauseTiming();
        ttRelease();
        state.ResumeTiming();
    }
    const double total = double(megabytes) * double(state.iterations());
    state.counters["MB/s"] = benchmark::Counter(total, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(allocateTable)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
