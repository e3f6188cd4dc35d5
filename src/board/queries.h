// Attack maps, check tests, the fast check guess used for pruning and the threat of the last move.
#pragma once

#include "board/position.h"

Bitboard attackedBy(const Position& p, int c);
int sideInCheck(const Position& p, int c);
int kingAttacked(const Position& p, int c);
int givesCheck(const Position& p, Move m);
int lastMoveThreat(const Position& p);
