// King shelter, pawn storm and the walled-in king: pawn-and-king terms kept in the pawn entry.
#include "eval/shelter.h"

#include "eval/evaluate.h"
#include "shell/entry.h"

ScorePair shelterByRank[8];
ScorePair stormByRank[8];

constexpr ScorePair WalledInPenalty = makePair(-100, -180);

namespace {

constexpr Bitboard FileA = 0x0101010101010101ULL;

inline int relativeRank(int c, int sq) { return (c == White ? sq : sq ^ 56) >> 3; }

// Sum of table entries by the pawns' ranks from side c's view. The pawns are the few in a
// three-file window, so they are visited one by one rather than counted rank by rank.
ScorePair sumByRank(const ScorePair (&table)[8], int c, Bitboard pawns) {
    ScorePair sum = 0;
    while (pawns) sum = pairAdd(sum, table[relativeRank(c, popLowest(pawns))]);
    return sum;
}

// Shelter of side c's pawns for a king on k: the window's pawns, those on k's own file twice.
ScorePair shelterFor(int c, Bitboard pawns, int k) {
    return pairAdd(sumByRank(shelterByRank, c, pawns & fileWindowMask[k]),
                   sumByRank(shelterByRank, c, pawns & (FileA << fileOf(k))));
}

}  // namespace

void buildShelterTables() {
    const int shelter[8] = {0, 27, 22, 10, 5, 0, 0, 0};
    const int storm[8] = {6, 0, 0, 6, 13, 45, 0, 0};
    const int k = kingSafetyFactor();
    for (int r = 0; r < 8; r++) {
        shelterByRank[r] = makePair(2 * k * shelter[r], 0);
        stormByRank[r] = makePair(2 * k * storm[r], 0);
    }
}

ScorePair kingShelterTerms(const Position& p, int c) {
    const Bitboard pawns = p.pieces[c][Pawn];
    const Bitboard king = p.pieces[c][King];
    const int k = kingSquare(p, c);

    // Shelter; a king still on its home square is credited with its castled shelter when that is better.
    ScorePair v = shelterFor(c, pawns, k);
    const int home = c == White ? 4 : 60;
    if (k == home) {
        ScorePair castled = shelterFor(c, pawns, home + 2);
        if (pairOpening(castled) > pairOpening(v)) v = castled;
    }

    // Storm: our pawns in the window of their king.
    v = pairAdd(v, sumByRank(stormByRank, c, pawns & fileWindowMask[kingSquare(p, c ^ 1)]));

    // Walled in: on the back rank with every square in front (straight and diagonal) holding our pawn.
    const Bitboard backRank = c == White ? 0xffULL : 0xff00000000000000ULL;
    if (king & backRank) {
        Bitboard front = (c == White ? northOne(king) : southOne(king)) | pawnAttacksOf(c, king);
        if (!(front & ~pawns)) v = pairAdd(v, WalledInPenalty);
    }
    return v;
}
