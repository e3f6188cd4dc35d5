// Passed pawns: scored afresh at every evaluation from the pawn entry's lists.
#pragma once

#include "eval/evaluate.h"

// Endgame lane only; rows by i = 2..5 (rank from the pawn's own side minus 2), columns by king distance.
extern const ScorePair passerOwnKing[6][8];    // our king to the stop square
extern const ScorePair passerEnemyKing[6][8];  // their king to the stop square

// Rebuilds the count tables of the passed-pawn terms.
void buildPasserTables();

// Scores side c's passed pawns in list order; needs both sides' attack sets from the piece loop.
void scorePassedPawns(const Position& p, EvalState& s, int c);
// The same on s.sum instead of s.acc.
void sumPassedPawns(const Position& p, EvalState& s, int c);
