// Pseudo-legal move generators (all moves, castles, captures, quiet moves) and the pseudo-legality test.
#pragma once

#include "board/position.h"

int generateAll(const Position& p, Move* out);
int generateCastles(const Position& p, int c, Move* out);
int generateCaptures(const Position& p, Move* out);
int generateQuiets(const Position& p, Move* out);
int isPseudoLegal(const Position& p, Move m);
