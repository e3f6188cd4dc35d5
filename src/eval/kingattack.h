// King safety from the attacker's side: castling-rights bonus, king exposure and the danger curve.
#pragma once

#include "board/position.h"

extern int kingAttackCurve[128];
extern ScorePair kingDangerTable[128];
extern const int kingExposure[2][64];

// Rebuilds kingAttackCurve and kingDangerTable from the king-safety factor.
void buildKingAttackTables();

// Bonus for the castling rights side c still holds: the starting value of its accumulator.
ScorePair castlingBonus(const Position& p, int c);
