// Pawn hash table storage, the pawn-structure terms and the computation of one entry.
#include "eval/pawns.h"

#include <cstring>

#include "board/hugepages.h"
#include "eval/psqt.h"
#include "eval/shelter.h"

// Probed at nearly every evaluation, at random: 2 MB pages keep its address translations cached.
alignas(StaticTableAlignment) PawnEntry pawnHashTable[PawnTableSize];

ScorePair islandTable[256];
ScorePair doubledTable[9];
ScorePair controlTable[17];
ScorePair isolatedFacedTable[9];
ScorePair isolatedOpenTable[9];
ScorePair frontIsolatedFacedTable[9];
ScorePair frontIsolatedOpenTable[9];
ScorePair connectedTable[9];
ScorePair backwardTable[9];
ScorePair backwardOpenTable[9];

ScorePair candidateBonus[2][64];

namespace {

constexpr Bitboard FileA = 0x0101010101010101ULL;

struct AdjacentAheadTable {
    Bitboard squares[2][64];
};

constexpr AdjacentAheadTable makeAdjacentAhead() {
    AdjacentAheadTable t{};
    for (int sq = 0; sq < 64; sq++) {
        int file = sq & 7, rank = sq >> 3;
        Bitboard files = 0;
        if (file > 0) files |= FileA << (file - 1);
        if (file < 7) files |= FileA << (file + 1);
        Bitboard above = rank == 7 ? 0 : ~0ULL << (8 * (rank + 1));
        Bitboard below = rank == 0 ? 0 : ~0ULL >> (8 * (8 - rank));
        t.squares[White][sq] = files & above;
        t.squares[Black][sq] = files & below;
    }
    return t;
}

constexpr AdjacentAheadTable adjacentAheadData = makeAdjacentAhead();

// Number of maximal runs of adjacent set bits in a file byte.
int islandCount(int fileByte) {
    return popCount(Bitboard(fileByte & ~(fileByte << 1)));
}

template <int Size>
void fillCountTable(ScorePair (&table)[Size], ScorePair perItem) {
    for (int n = 0; n < Size; n++) table[n] = pairMul(perItem, makePair(n, n));
}

// Squares strictly below (towards rank 1) / above each member of the set, on its file.
Bitboard fillSouthBelow(Bitboard b) {
    b >>= 8;
    b |= b >> 8;
    b |= b >> 16;
    b |= b >> 32;
    return b;
}
Bitboard fillNorthAbove(Bitboard b) {
    b <<= 8;
    b |= b << 8;
    b |= b << 16;
    b |= b << 32;
    return b;
}

// Squares strictly ahead of / behind each member of the set, for colour c.
inline Bitboard aheadSpan(int c, Bitboard b) { return c == White ? fillNorthAbove(b) : fillSouthBelow(b); }
inline Bitboard behindSpan(int c, Bitboard b) { return c == White ? fillSouthBelow(b) : fillNorthAbove(b); }
inline Bitboard pushOne(int c, Bitboard b) { return c == White ? northOne(b) : southOne(b); }

// Count of a set that rarely holds more than a bit or two: clearing bits beats the full count.
inline int sparseCount(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

// Byte of the files that hold a member of the set.
inline uint8_t fileByteOf(Bitboard b) {
    b |= b >> 32;
    b |= b >> 16;
    b |= b >> 8;
    return uint8_t(b);
}

}  // namespace

const Bitboard (&adjacentAhead)[2][64] = adjacentAheadData.squares;

void buildPawnTables() {
    for (int byte = 0; byte < 256; byte++) {
        int beyondFirst = islandCount(byte) > 1 ? islandCount(byte) - 1 : 0;
        islandTable[byte] = pairMul(makePair(-30, -60), makePair(beyondFirst, beyondFirst));
    }
    fillCountTable(doubledTable, makePair(-50, -80));
    fillCountTable(controlTable, makePair(10, 10));
    fillCountTable(isolatedFacedTable, makePair(-35, -35));
    fillCountTable(isolatedOpenTable, makePair(-140, -170));
    fillCountTable(frontIsolatedFacedTable, makePair(-10, -15));
    fillCountTable(frontIsolatedOpenTable, makePair(-30, -40));
    fillCountTable(connectedTable, makePair(20, 0));
    fillCountTable(backwardTable, makePair(-35, -45));
    fillCountTable(backwardOpenTable, makePair(-60, -84));

    // Three quarters, truncated, of the full candidate value by rank from the pawn's own side.
    const int full[8][2] = {{0, 0}, {14, 23}, {14, 23}, {94, 163}, {254, 443}, {494, 863}, {814, 1423}, {0, 0}};
    for (int sq = 0; sq < 64; sq++) {
        const int* w = full[sq >> 3];
        const int* b = full[(sq ^ 56) >> 3];
        candidateBonus[White][sq] = makePair(w[0] * 3 / 4, w[1] * 3 / 4);
        candidateBonus[Black][sq] = makePair(b[0] * 3 / 4, b[1] * 3 / 4);
    }
}

void clearPawnTable() {
    adviseHugePages(pawnHashTable, sizeof(pawnHashTable));  // before the first write touches its pages
    for (int i = 0; i < PawnTableSize; i++) pawnHashTable[i].key = 0;
}

Bitboard passedPawns(int c, Bitboard own, Bitboard enemy) {
    // A pawn is stopped by an enemy pawn ahead on its own or a neighbouring file, or by an own pawn ahead.
    Bitboard enemySpan = behindSpan(c, enemy);
    Bitboard stopped = enemySpan | eastOne(enemySpan) | westOne(enemySpan) | behindSpan(c, own);
    return own & ~stopped;
}

int passedCount(const uint8_t (&list)[8]) {
    int n = 0;
    while (n < 8 && list[n]) n++;
    return n;
}

PawnStructureCounts pawnStructureCounts(int c, Bitboard own, Bitboard enemy, Bitboard passed) {
    PawnStructureCounts n;
    const Bitboard ownAttacks = pawnAttacksOf(c, own);
    const Bitboard enemyAttacks = pawnAttacksOf(c ^ 1, enemy);
    const Bitboard enemyFiles = fileByteOf(enemy) * FileA;
    const Bitboard besideOwn = eastOne(own) | westOne(own);
    const Bitboard ownBehind = behindSpan(c, own), enemyBehind = behindSpan(c, enemy);

    // Islands, doubled pawns and control.
    n.fileByte = fileByteOf(own);
    const Bitboard ownFiles = n.fileByte * FileA;
    const Bitboard rear = own & ownBehind;  // one per pawn beyond the first on a file
    n.doubled = sparseCount(rear);
    n.control = popCount(ownAttacks);

    // Isolated: no own pawn on a neighbouring file.
    const Bitboard isolated = own & ~(eastOne(ownFiles) | westOne(ownFiles));
    n.isolatedFaced = sparseCount(isolated & enemyFiles);
    n.isolatedOpen = sparseCount(isolated & ~enemyFiles);

    // Front pawns of doubled files: no own pawn ahead, and one behind on the file.
    const Bitboard front = own & ~rear & fileByteOf(rear) * FileA;
    n.frontIsolatedFaced = sparseCount(front & isolated & enemyFiles);
    n.frontIsolatedOpen = sparseCount(front & isolated & ~enemyFiles);

    // Connected: a front pawn only through a defender, the others also through a neighbour beside it.
    const Bitboard connected = (front & ownAttacks) | (own & ~front & (ownAttacks | besideOwn));
    n.connected = popCount(connected);

    // Backward: neither isolated nor connected, and no own pawn's attack on or behind it on its file.
    const Bitboard backward = own & ~isolated & ~connected & ~(ownAttacks | aheadSpan(c, ownAttacks));
    const Bitboard stops = pushOne(c, backward);
    n.backward = sparseCount(stops & (enemy | enemyAttacks));
    const Bitboard openStops = ~(enemy | enemyBehind | ownBehind);
    n.backwardOpen = sparseCount(stops & enemyAttacks & openStops);

    // Candidates: supported or flanked, nothing ahead on the file, not passed, at most one enemy pawn
    // on the neighbouring files ahead.
    n.candidates = 0;
    n.candidateValue = 0;
    Bitboard maybe = own & (ownAttacks | besideOwn) & ~(ownBehind | enemyBehind) & ~passed;
    while (maybe) {
        int sq = popLowest(maybe);
        Bitboard opponents = enemy & adjacentAhead[c][sq];
        if (opponents & (opponents - 1)) continue;
        n.candidates |= bit(sq);
        n.candidateValue = pairAdd(n.candidateValue, candidateBonus[c][sq]);
    }
    return n;
}

static ScorePair structureValue(const PawnStructureCounts& n) {
    ScorePair v = islandTable[n.fileByte];
    v = pairAdd(v, doubledTable[n.doubled]);
    v = pairAdd(v, controlTable[n.control]);
    v = pairAdd(v, isolatedFacedTable[n.isolatedFaced]);
    v = pairAdd(v, isolatedOpenTable[n.isolatedOpen]);
    v = pairAdd(v, frontIsolatedFacedTable[n.frontIsolatedFaced]);
    v = pairAdd(v, frontIsolatedOpenTable[n.frontIsolatedOpen]);
    v = pairAdd(v, connectedTable[n.connected]);
    v = pairAdd(v, backwardTable[n.backward]);
    v = pairAdd(v, backwardOpenTable[n.backwardOpen]);
    return pairAdd(v, n.candidateValue);
}

ScorePair pawnStructureTerms(const Position& p, int c) {
    Bitboard own = p.pieces[c][Pawn], enemy = p.pieces[c ^ 1][Pawn];
    return structureValue(pawnStructureCounts(c, own, enemy, passedPawns(c, own, enemy)));
}

void computePawnEntry(const Position& p, PawnEntry& e) {
    e.key = p.pawnKey;
    std::memset(e.passed, 0, sizeof e.passed);
    ScorePair side[2];
    for (int c = White; c <= Black; c++) {
        // Structure, passed list, then the king's shelter: all of it depends on pawns and kings only.
        Bitboard own = p.pieces[c][Pawn], enemy = p.pieces[c ^ 1][Pawn];
        Bitboard passed = passedPawns(c, own, enemy);
        side[c] = structureValue(pawnStructureCounts(c, own, enemy, passed));
        for (int i = 0; passed && i < 8; i++) e.passed[c][i] = uint8_t(popLowest(passed));
        side[c] = pairAdd(side[c], kingShelterTerms(p, c));
    }
    e.score = pairSub(side[White], side[Black]);
}
