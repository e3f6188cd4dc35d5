// Principal-variation search: full-window nodes that may lie on the principal variation.
#pragma once

#include "board/position.h"
#include "search/common.h"

// Fail-soft score within alpha..beta; depth in half-plies. line receives the node's principal
// variation (empty when nothing beat alpha). Writes the node's pvPly and horizonExtensions bytes.
// A stopped search returns 0.
int pvSearch(Position& position, int alpha, int beta, int depth, int ply, PvLine& line);
