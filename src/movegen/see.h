// Static exchange evaluation in pawn units.
#pragma once

#include "board/position.h"

// Value of a piece that makes the evaluated move or is captured by it, by type (the exchange's own scale).
constexpr int seeMoverValue[7] = {0, 1, 3, 3, 5, 9, 999};

// Material result for the side making m (the side to move, or its opponent when byOpponent is 1).
// A code with from equal to to (square * 65) judges the piece standing on that square.
int see(const Position& p, Move m, int byOpponent);

// Same as see(p, m, byOpponent) >= threshold, answered without finishing the exchange once it is settled.
bool seeAtLeast(const Position& p, Move m, int byOpponent, int threshold);

// Same as see(p, m, 0) >= 0.
inline bool seeAtLeastZero(const Position& p, Move m) { return seeAtLeast(p, m, 0, 0); }

// Same as seeAtLeast(p, makeMoveCode(from, to), byOpponent, threshold) for a capture whose victim's and
// mover's types the caller knows.
bool seeCaptureAtLeast(const Position& p, int from, int to, int byOpponent, int victim, int mover, int threshold);

// Same as seeAtLeastZero(p, m) for a capture of kind Normal by the side to move whose victim's and
// mover's types the caller already knows.
inline bool seeCaptureAtLeastZero(const Position& p, Move m, int victim, int mover) {
    return seeCaptureAtLeast(p, moveFrom(m), moveTo(m), 0, victim, mover, 0);
}
