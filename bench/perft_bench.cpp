// Perft speed: legal-move tree walks from fixed positions, reported as nodes per second.
#include <benchmark/benchmark.h>

#include "../tools/perft.h"
#include "board/fen.h"

namespace {

// The root is parsed once, outside the timed loop, so only the tree walks are measured. Each
// iteration repeats the same walk, and the node counts add up for the rate.
void runPerft(benchmark::State& state, const char* fen, int depth) {
    Position root;
    parseFen(root, fen);
    uint64_t nodes = 0;
    for (auto _ : state) {
        uint64_t n = perftCount(root, depth);
        benchmark::DoNotOptimize(n);
        nodes += n;
    }
    state.counters["nodes/s"] = benchmark::Counter(double(nodes), benchmark::Counter::kIsRate);
}

void perftStartPosition(benchmark::State& state) {
    runPerft(state, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 5);
}

void perftKiwipete(benchmark::State& state) {
    runPerft(state, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", 4);
}

}  // namespace

// The unit changes only how the time per iteration is printed; nodes/s stays per second.
BENCHMARK(perftStartPosition)->Unit(benchmark::kMillisecond);
BENCHMARK(perftKiwipete)->Unit(benchmark::kMillisecond);
