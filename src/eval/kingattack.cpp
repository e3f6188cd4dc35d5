// King safety from the attacker's side: castling-rights bonus, king exposure and the danger curve.
#include "eval/kingattack.h"

int kingAttackCurve[128];
ScorePair kingDangerTable[128];
const int kingExposure[2][64] = {};

void buildKingAttackTables() {}

ScorePair castlingBonus(const Position&, int) { return 0; }
