// King safety from the attacker's side: castling-rights bonus, king exposure and the danger curve.
#pragma once

#include "board/position.h"
#include "eval/evaluate.h"

constexpr int KingAttackEntries = 128;

extern int kingAttackCurve[KingAttackEntries];
extern ScorePair kingDangerTable[KingAttackEntries];
extern TermPair kingDangerTerms[KingAttackEntries];  // kingDangerTable as the accumulators sum it
extern const int kingExposure[2][64];

// Rebuilds kingAttackCurve and kingDangerTable from the king-safety factor.
void buildKingAttackTables();

// Bonus for the castling rights side c still holds: the starting value of its accumulator. Inline:
// it starts every evaluation.
inline ScorePair castlingBonus(const Position& p, int c) {
    int opening = (canCastleShort(p, c) ? 150 : 0) + (canCastleLong(p, c) ? 60 : 0);
    return makePair(opening, 0);
}

// Danger bonus for an attack count; counts past the last entry read the last entry.
inline ScorePair kingDanger(int count) {
    // Several queens with many safe checks can count beyond the table; every ordinary position stays below.
    return kingDangerTable[count < KingAttackEntries ? count : KingAttackEntries - 1];
}
inline TermPair kingDangerTerm(int count) {
    return kingDangerTerms[count < KingAttackEntries ? count : KingAttackEntries - 1];
}
