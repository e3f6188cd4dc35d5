// Pawn hash table storage and the computation of one entry.
#include "eval/pawns.h"

#include <cstring>

PawnEntry pawnHashTable[PawnTableSize];
ScorePair candidateBonus[2][64];

void buildPawnTables() {}

void clearPawnTable() {
    for (int i = 0; i < PawnTableSize; i++) pawnHashTable[i].key = 0;
}

// Squares strictly behind (from White's side: below) each pawn of the set, on its file.
static Bitboard fillSouthBelow(Bitboard b) {
    b >>= 8;
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}
static Bitboard fillNorthAbove(Bitboard b) {
    b <<= 8;
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

Bitboard passedPawns(int c, Bitboard own, Bitboard enemy) {
    // A pawn is stopped by an enemy pawn ahead on its own or a neighbouring file, or by an own pawn ahead.
    Bitboard enemySpan = c == White ? fillSouthBelow(enemy) : fillNorthAbove(enemy);
    Bitboard ownSpan = c == White ? fillSouthBelow(own) : fillNorthAbove(own);
    Bitboard stopped = enemySpan | eastOne(enemySpan) | westOne(enemySpan) | ownSpan;
    return own & ~stopped;
}

int passedCount(const uint8_t (&list)[8]) {
    int n = 0;
    while (n < 8 && list[n]) n++;
    return n;
}

void computePawnEntry(const Position& p, PawnEntry& e) {
    e.key = p.pawnKey;
    std::memset(e.passed, 0, sizeof e.passed);
    for (int c = White; c <= Black; c++) {
        Bitboard passed = passedPawns(c, p.pieces[c][Pawn], p.pieces[c ^ 1][Pawn]);
        for (int i = 0; passed && i < 8; i++) e.passed[c][i] = uint8_t(popLowest(passed));
    }
    e.score = pawnStructureTerms(p);
}

ScorePair pawnStructureTerms(const Position&) {
    return 0;  // the structure terms are not scored yet
}
