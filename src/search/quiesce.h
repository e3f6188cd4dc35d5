// Quiescence search: stand pat or resolve captures, queen promotions, near-horizon checks and evasions.
#pragma once

#include "board/position.h"
#include "search/common.h"

// Fail-soft score of position within alpha..beta; depth is 0 at the first quiescence ply, then -2 per
// ply. line receives at most one move. A stopped search returns 0.
int quiesce(const Position& position, int alpha, int beta, int depth, int ply, PvLine& line);
