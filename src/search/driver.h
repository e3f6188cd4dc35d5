// The iterative-deepening search driver: "info" lines, deadlines and "bestmove".
#pragma once

#include <cstdint>

#include "board/position.h"

extern int firstIteration;
extern int firstSearch;
extern double searchStart;
extern double hardDeadline;
extern int selfTestMode;

constexpr int MaxIterations = 99;   // deepest iteration a search runs
constexpr int MaxPvLines = 99;      // most lines MultiPV can ask for
constexpr int SelfTestIterations = 32;

// What the self-test reads of each finished iteration.
struct IterationRecord {
    double seconds;  // since the search started
    uint64_t nodes;
    int score;
    uint32_t move;
};

// Indexed by iteration (1..SelfTestIterations); written only in selfTestMode and zeroed when a
// search starts, so an iteration the search never finished reads as all zero.
extern IterationRecord iterationRecords[SelfTestIterations + 1];

// The "MultiPV" option limited to the lines the driver can hold (1..MaxPvLines).
int activeLineCount();

// One complete search of root; writes "bestmove" unless in self-test mode. Returns the reported score.
int think(Position* root, double seconds, int maxDepth, const char* rootMoves);
