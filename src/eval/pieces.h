// Pieces: mobility, piece terms and the king-attack count, threats, outposts, blockades and pairs.
#pragma once

#include "eval/evaluate.h"

// Rebuilds the count tables of the piece terms.
void buildPieceTables();

void scorePieces(const Position& p, EvalState& s, int c);  // pieces, mobility, king attack
void scoreThreats(const Position& p, EvalState& s);
void scoreOutposts(const Position& p, EvalState& s);       // outposts, blockades, pairs
