// King shelter, pawn storm and the walled-in king: pawn-and-king terms kept in the pawn entry.
#include "eval/shelter.h"

ScorePair shelterByRank[8];
ScorePair stormByRank[8];

void buildShelterTables() {}

ScorePair kingShelterTerms(const Position&, int) { return 0; }
