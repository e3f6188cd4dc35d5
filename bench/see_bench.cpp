// Exchange evaluation speed: every capture and quiet move of a few middlegame positions, reported as calls per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "board/fen.h"
#include "movegen/generate.h"
#include "movegen/see.h"

namespace {

const char* const SeePositions[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2r3k1/1q1nbppp/r3p3/3pP3/pPpP4/P1Q2N2/2RN1PPP/2R4K b - - 0 1",
};

struct SeeJob {
    int position;
    Move m;
};

// Collects the moves of every position with one generator, then judges them all per iteration.
void runSee(benchmark::State& state, int (*generate)(const Position&, Move*)) {
    std::vector<Position> positions(sizeof(SeePositions) / sizeof(SeePositions[0]));
    std::vector<SeeJob> jobs;
    for (size_t i = 0; i < positions.size(); i++) {
        parseFen(positions[i], SeePositions[i]);
        Move moves[MaxMoves];
        int n = generate(positions[i], moves);
        for (int j = 0; j < n; j++) jobs.push_back({int(i), moves[j]});
    }
    uint64_t calls = 0;
    for (auto _ : state) {
        int sum = 0;
        for (const SeeJob& job : jobs) sum += see(positions[job.position], job.m, 0);
        benchmark::DoNotOptimize(sum);
        calls += jobs.size();
    }
    state.counters["see/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
}

void seeAllMoves(benchmark::State& state) { runSee(state, generateAll); }
void seeCaptures(benchmark::State& state) { runSee(state, generateCaptures); }

}  // namespace

BENCHMARK(seeAllMoves);
BENCHMARK(seeCaptures);
