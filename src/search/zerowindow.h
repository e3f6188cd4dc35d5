// Zero-window (scout) search: is the node worth at least beta? Carries nearly all forward pruning.
#pragma once

#include "board/position.h"
#include "search/common.h"

// Fail-soft answer for the window beta - 1 .. beta; depth in half-plies. line receives the move that
// failed high or stays empty. excluded (0 for none) is not searched and keeps the node out of the
// table; noNull forbids the null-move steps here. Writes only the node's horizonExtensions byte.
// A stopped search returns 0.
int zeroWindowSearch(Position& position, int beta, int depth, int ply, PvLine& line, Move excluded, int noNull);
