// Passed pawns: scored afresh at every evaluation from the pawn entry's lists.
#pragma once

#include "eval/evaluate.h"

// Rebuilds the count tables of the passed-pawn terms.
void buildPasserTables();

void scorePassedPawns(const Position& p, EvalState& s, int c);
