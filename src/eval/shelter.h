// King shelter, pawn storm and the walled-in king: pawn-and-king terms kept in the pawn entry.
#pragma once

#include "board/position.h"

extern ScorePair shelterByRank[8];
extern ScorePair stormByRank[8];

// Rebuilds shelterByRank and stormByRank from the king-safety factor.
void buildShelterTables();

// Shelter, storm and walled-in terms of side c.
ScorePair kingShelterTerms(const Position& p, int c);
