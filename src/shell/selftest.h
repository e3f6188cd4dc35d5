// The self-test and benchmark, and the regeneration of its table of reference results.
#pragma once

#include <cstdint>

constexpr int TestPositionCount = 50;
constexpr int TestRowSize = 160;
constexpr int TestDepth = 13;
constexpr int TestPasses = 100;

// Each row: the first four FEN fields, then the best move code, the score and the node count that a
// search of TestDepth iterations gives. The numbers belong to one exact engine: regenerate them with
// tools/make_testdata.sh whenever a change alters a node count.
extern char testFens[TestPositionCount][TestRowSize];

// What one table search leaves behind, from its last finished iteration.
struct TableResult {
    uint32_t move;
    int score;
    uint64_t nodes;
    double seconds;
};

// Searches one table row to TestDepth iterations. A row of three words or fewer, or one whose
// position cannot be searched, ends the process with "Error in data structure" and status 1.
TableResult searchTableRow(const char* row);

// The "-makeTestData" mode: prints a fresh table as source text. Returns the exit status.
int makeTestData();

// The "-test" mode: up to TestPasses passes over the table, comparing every result. Returns the exit status.
int selfTest();
