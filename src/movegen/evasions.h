// Targeted generators: check evasions, quiet checking moves and the small generators they use.
#pragma once

#include "board/position.h"

// King moves, captures of the checker and interpositions of the side to move (which is in check). The
// king's capture of a checker beside it is written twice: among the king moves and among the captures.
int generateEvasions(const Position& p, Move* out);
// Non-capturing, non-promoting moves that give check, directly or by discovery.
int generateQuietChecks(const Position& p, Move* out);
// Moves of the side to move that capture on q.
int generateCapturesTo(const Position& p, Move* out, int q);
// Non-capturing moves other than king moves onto the empty squares of targets.
int generateBlocks(const Position& p, Move* out, Bitboard targets);
// Advances of the pawn of colour c on from: flags bit 0 the single step, bit 1 the double step.
int generatePawnPushes(int from, int c, Bitboard occupancy, Move* out, int flags);
// En-passant captures of the side to move.
int generateEnPassant(const Position& p, Move* out);
