// Root search: one iteration over the ordered root move list, reporting the move searched and each new best line.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "search/common.h"

constexpr int MaxRootMoves = 255;

struct RootMove {
    uint32_t move;
    int32_t key;     // ordering key of the first iteration
    uint64_t nodes;  // nodes the move cost in the latest iteration that searched it
};

// Built in the first iteration of a search, then kept with the last best move moved to the front.
struct RootMoveList {
    RootMove entries[MaxRootMoves];
    int count;
};

extern RootMoveList rootMoveList;
extern Position rootChild;  // every root move is made into it

// Searches root to depth (half-plies) inside alpha..beta. line receives the principal variation.
// searchMoves holds move words (blank separated) that restrict the root; empty allows every move.
// Adds the nodes of the best move to bestNodes and those of the others to otherNodes.
// A stopped search returns 0 and leaves the list order unchanged.
int rootSearch(Position& root, int depth, int alpha, int beta, PvLine& line, const char* searchMoves,
               uint64_t& bestNodes, uint64_t& otherNodes);

// UCI score text: "cp N", or "mate N" for a score beyond the mate threshold (negative when mated).
constexpr int ScoreTextSize = 24;
void scoreToText(int score, char out[ScoreTextSize]);

// Writes "info depth .. time .. nodes .. score .. nps .. pv .." for plies, the seconds since the search
// started (at least 0.0001, so that the rate stays finite) and the line's text; then flushes.
void printInfoLine(int plies, double elapsed, int score, const char* lineText);
