// Benchmark entry: builds the engine's tables once, then runs every registered benchmark.
#include <benchmark/benchmark.h>

#include "board/attacks.h"
#include "eval/psqt.h"

int main(int argc, char** argv) {
    initBoard();
    initPieceSquareTables();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
