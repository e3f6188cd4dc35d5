// Piece values, the piece-square table carried incrementally by positions, and phase piece values.
#pragma once

#include "board/types.h"

extern const ScorePair pieceValues[7];
extern ScorePair pieceSquareTable[2][8][64];
extern int phasePieceValues[97][7];

// Lane-wise product of two pairs.
ScorePair pairMul(ScorePair a, ScorePair b);

// Rebuilds pieceSquareTable and phasePieceValues (run by the evaluation's initialisation).
void initPieceSquareTables();
