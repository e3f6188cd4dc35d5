// King safety from the attacker's side: castling-rights bonus, king exposure and the danger curve.
#include "eval/kingattack.h"

#include <cmath>

#include "eval/evaluate.h"

int kingAttackCurve[KingAttackEntries];
ScorePair kingDangerTable[KingAttackEntries];
TermPair kingDangerTerms[KingAttackEntries];

// Starting attack count by king square: a king on its castled squares is hard to reach, one in the
// open is exposed from the start. Black's rows are White's mirrored.
const int kingExposure[2][64] = {
    {1, 0, 1, 3, 3, 1, 0, 1,  1, 1, 2, 4, 4, 2, 1, 1,  4, 5, 6, 6, 6, 6, 6, 4,  8, 8, 8, 8, 8, 8, 8, 8,
     8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8},
    {8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,  8, 8, 8, 8, 8, 8, 8, 8,
     8, 8, 8, 8, 8, 8, 8, 8,  4, 5, 6, 6, 6, 6, 6, 4,  1, 1, 2, 4, 4, 2, 1, 1,  1, 0, 1, 3, 3, 1, 0, 1},
};

void buildKingAttackTables() {
    const int k = kingSafetyFactor();
    kingAttackCurve[0] = 0;
    for (int i = 1; i < KingAttackEntries; i++) {
        double x = (i - 1) * 0.02;
        double y = x / (1 + x);
        kingAttackCurve[i] = int(std::floor(3000 * y * y + 0.5));
    }
    for (int i = 0; i < KingAttackEntries; i++) {
        kingDangerTable[i] = makePair(k * kingAttackCurve[i], 0);
        kingDangerTerms[i] = termOf(kingDangerTable[i]);
    }
}
