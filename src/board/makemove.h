// Copy-make of a move or a null move, keeping keys, castling rights and evaluation sums up to date.
#pragma once

#include "board/position.h"

extern uint64_t nodeCount;  // moves made while the search is not stopping
extern int stopSearch;      // set by "stop" and by the search's limit polls

// Writes the position after m (0 = null move) into child. Returns 1, or 0 when m was refused.
int makeMove(const Position& parent, Position& child, Move m);
