// The iterative-deepening search driver: "info" lines, deadlines and "bestmove".
#pragma once

#include <cstdint>

#include "board/position.h"

extern int firstIteration;
extern int firstSearch;
extern double searchStart;
extern double hardDeadline;
extern int selfTestMode;

// One complete search of root; writes "bestmove" unless in self-test mode. Returns the reported score.
int think(Position* root, double seconds, int maxDepth, const char* rootMoves);
