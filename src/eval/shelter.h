// King shelter, pawn storm and the walled-in king: pawn-and-king terms kept in the pawn entry.
#pragma once

#include "board/position.h"

// Opening-lane values by the pawn's rank from its own side, scaled by the king-safety factor.
extern ScorePair shelterByRank[8];
extern ScorePair stormByRank[8];

// Rebuilds shelterByRank and stormByRank from the king-safety factor.
void buildShelterTables();

// Side c's shelter (a king on its home square takes the castled shelter when better), its pawns'
// storm against the enemy king and the walled-in penalty of its own king.
ScorePair kingShelterTerms(const Position& p, int c);
