// Time to allocate a large transposition table with every page in memory, as "setoption name Hash" pays it,
// and what a bucket prefetch costs the work behind it on this machine's pages.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

#include "board/hugepages.h"
#include "search/ttable.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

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

// A search prefetches the child's bucket and then works for a while before it reads it; on some virtual
// machines a prefetch into a 2 MB page holds up that work far longer than one into a 4 KB page. Each
// step prefetches a random line of the block and then runs a fixed chain of multiplications.
// Arguments: 0 no prefetch (the work alone), 1 the block on 2 MB pages (as the large tables ask), 2 on
// 4 KB pages; the block's size in megabytes (64 as the default table, 4 as the pawn table).
void prefetchThenWork(benchmark::State& state) {
    const int mode = int(state.range(0));
    const size_t bytes = size_t(state.range(1)) << 20;
    char* block = static_cast<char*>(std::aligned_alloc(HugePageBytes, bytes));
    if (!block) {
        state.SkipWithError("no memory");
        return;
    }
    if (mode == 1) adviseHugePages(block, bytes);
#if defined(MADV_NOHUGEPAGE)
    if (mode == 2) madvise(block, bytes, MADV_NOHUGEPAGE);
#endif
    mapEveryPage(block, bytes);
    const uint64_t lineMask = (bytes >> 6) - 1;
    uint64_t key = 0x9e3779b97f4a7c15ULL, a = 1, b = 2;
    for (auto _ : state) {
        for (int step = 0; step < 1024; step++) {
            key ^= key << 13;
            key ^= key >> 7;
            key ^= key << 17;
            if (mode) __builtin_prefetch(block + ((key & lineMask) << 6));
            for (int k = 0; k < 100; k++) {
                a = a * 3 + uint64_t(k);
                b = b * 5 + uint64_t(k);
                benchmark::DoNotOptimize(a);
                benchmark::DoNotOptimize(b);
            }
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 1024);
    std::free(block);
}

}  // namespace

// The work alone does not depend on the block, so it runs once.
BENCHMARK(prefetchThenWork)->Args({0, 4})->ArgsProduct({{1, 2}, {64, 4}});
BENCHMARK(allocateTable)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
