// Passed pawns: scored afresh at every evaluation from the pawn entry's lists.
#include "eval/passers.h"

#include "board/attacks.h"

// Rows 0 and 1 are never read: a pawn below its 4th rank has only its base value.
const ScorePair passerOwnKing[6][8] = {
    {},
    {},
    {makePair(0, 0), makePair(0, -39), makePair(0, -69), makePair(0, -95), makePair(0, -118), makePair(0, -138),
     makePair(0, -157), makePair(0, -175)},
    {makePair(0, 0), makePair(0, -118), makePair(0, -210), makePair(0, -287), makePair(0, -355),
     makePair(0, -416), makePair(0, -473), makePair(0, -526)},
    {makePair(0, 0), makePair(0, -238), makePair(0, -421), makePair(0, -575), makePair(0, -711),
     makePair(0, -834), makePair(0, -947), makePair(0, -1052)},
    {makePair(0, 0), makePair(0, -397), makePair(0, -702), makePair(0, -959), makePair(0, -1186),
     makePair(0, -1391), makePair(0, -1579), makePair(0, -1754)},
};

const ScorePair passerEnemyKing[6][8] = {
    {},
    {},
    {makePair(0, 0), makePair(0, 60), makePair(0, 105), makePair(0, 144), makePair(0, 178), makePair(0, 209),
     makePair(0, 237), makePair(0, 263)},
    {makePair(0, 0), makePair(0, 179), makePair(0, 316), makePair(0, 432), makePair(0, 534), makePair(0, 626),
     makePair(0, 711), makePair(0, 790)},
    {makePair(0, 0), makePair(0, 358), makePair(0, 632), makePair(0, 864), makePair(0, 1068), makePair(0, 1252),
     makePair(0, 1422), makePair(0, 1580)},
    {makePair(0, 0), makePair(0, 596), makePair(0, 1054), makePair(0, 1440), makePair(0, 1780),
     makePair(0, 2087), makePair(0, 2370), makePair(0, 2633)},
};

namespace {

// By i, the pawn's rank from its own side minus 2 (0..5), with j = i (i - 1).
TermPair passerBase[6];
TermPair passerSupport[6];
TermPair freePathDefended[6];
TermPair freePath[6];
TermPair attackedPathDefended[6];
TermPair attackedPath[6];
TermPair pathWithoutOwnPieces[6];
TermPair ownKingTerms[6][8];    // passerOwnKing and passerEnemyKing as summed
TermPair enemyKingTerms[6][8];

int passerIndex[2][64];        // i of a pawn of the colour on the square (0 on the first and last rank)
int stopSquare[2][64];         // one step ahead (the square itself on the last rank, never read)
int promotionSquare[2][64];    // the file's square on the last rank
Bitboard passerPath[2][64];    // the file's squares strictly ahead
Bitboard behindOnFile[2][64];  // the file's squares strictly behind
Bitboard supportSquares[2][64];  // beside the pawn, and directly behind it
unsigned char kingDistance[64][64];

constexpr TermPair KingNearPromotion = makeTerm(0, 100);
constexpr TermPair RookBehindPasser = makeTerm(50, 300);

}  // namespace

void buildPasserTables() {
    for (int i = 0; i < 6; i++) {
        const int j = i * (i - 1);
        passerBase[i] = makeTerm(45 * j, 35 * (i * i + 1));
        passerSupport[i] = makeTerm(20 * (i - 1), 40 * (i - 1));
        freePathDefended[i] = makeTerm(10 * j, 60 * j);
        freePath[i] = makeTerm(9 * j, 54 * j);
        attackedPathDefended[i] = makeTerm(8 * j, 48 * j);
        attackedPath[i] = makeTerm(5 * j, 30 * j);
        pathWithoutOwnPieces[i] = makeTerm(j, 4 * j);
    }
    for (int i = 0; i < 6; i++)
        for (int d = 0; d < 8; d++) {
            ownKingTerms[i][d] = termOf(passerOwnKing[i][d]);
            enemyKingTerms[i][d] = termOf(passerEnemyKing[i][d]);
        }
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            const int dr = rankOf(a) > rankOf(b) ? rankOf(a) - rankOf(b) : rankOf(b) - rankOf(a);
            const int df = fileOf(a) > fileOf(b) ? fileOf(a) - fileOf(b) : fileOf(b) - fileOf(a);
            kingDistance[a][b] = (unsigned char)(dr > df ? dr : df);
        }
    for (int sq = 0; sq < 64; sq++) {
        const int rank = rankOf(sq), file = fileOf(sq);
        const Bitboard fileSquares = 0x0101010101010101ULL << file;
        const Bitboard above = rank == 7 ? 0 : ~0ULL << (8 * (rank + 1));
        const Bitboard below = rank == 0 ? 0 : ~0ULL >> (8 * (8 - rank));
        const Bitboard beside = ((bit(sq) << 1) & NotFileA) | ((bit(sq) >> 1) & NotFileH);
        for (int c = White; c <= Black; c++) {
            const int ownRank = c == White ? rank : 7 - rank;
            passerIndex[c][sq] = ownRank >= 1 && ownRank <= 6 ? ownRank - 1 : 0;
            const int ahead = c == White ? sq + 8 : sq - 8;
            stopSquare[c][sq] = ahead >= 0 && ahead < 64 ? ahead : sq;
            promotionSquare[c][sq] = c == White ? 56 + file : file;
            passerPath[c][sq] = fileSquares & (c == White ? above : below);
            behindOnFile[c][sq] = fileSquares & (c == White ? below : above);
            supportSquares[c][sq] = beside | (c == White ? bit(sq) >> 8 : bit(sq) << 8);
        }
    }
}

namespace {

// The side is a template argument, as in the piece loop: its table rows are fixed at compile time.
template <int c>
void scorePassedPawnsOf(const Position& p, EvalState& s) {
    const uint8_t* list = s.pawns->passed[c];
    if (!list[0]) return;  // most positions have no passed pawn of a side
    constexpr int them = c ^ 1;
    const Bitboard* ours = p.pieces[c];
    const Bitboard* theirs = p.pieces[them];
    const Bitboard occupied = ours[0] | theirs[0];
    const int ourKing = kingSquare(p, c), theirKing = kingSquare(p, them);
    TermPair acc = s.sum[c], theirAcc = s.sum[them];

    for (int n = 0; n < 8 && list[n]; n++) {
        const int sq = list[n];
        const int i = passerIndex[c][sq];
        acc += passerBase[i];
        if (i < 2) continue;

        // Kings: ours near the stop square, either one next to the promotion square.
        const int stop = stopSquare[c][sq], promotion = promotionSquare[c][sq];
        acc += ownKingTerms[i][kingDistance[ourKing][stop]];
        if (kingDistance[ourKing][promotion] <= 1) acc += KingNearPromotion;
        if (kingDistance[theirKing][promotion] <= 1) theirAcc += KingNearPromotion;

        // Rooks behind the pawn on its file, whatever stands between.
        const Bitboard behind = behindOnFile[c][sq];
        if (i >= 3) {
            if (ours[Rook] & behind) acc += RookBehindPasser;
            if (theirs[Rook] & behind) theirAcc += RookBehindPasser;
        }
        acc += enemyKingTerms[i][kingDistance[theirKing][stop]];
        if (occupied & bit(stop)) continue;

        // The path: who controls the squares ahead.
        const Bitboard path = passerPath[c][sq];
        const Bitboard defended = path & s.pieceAttacks[c];
        Bitboard attacked = path & (s.pieceAttacks[them] | theirs[0]);
        // A heavy piece of theirs behind the pawn, seen through the pawn, covers the whole path.
        const Bitboard heavyBehind = (theirs[Rook] | theirs[Queen]) & behind;
        if (heavyBehind && !(between[lowestSquare(heavyBehind)][sq] & occupied & ~heavyBehind)) attacked = path;

        if (ours[Pawn] & supportSquares[c][sq]) acc += passerSupport[i];
        if (!attacked)
            acc += defended == path ? freePathDefended[i] : freePath[i];
        else
            acc += (attacked & ~defended) ? attackedPath[i] : attackedPathDefended[i];
        if (!(ours[0] & path)) acc += pathWithoutOwnPieces[i];
    }
    s.sum[c] = acc;
    s.sum[them] = theirAcc;
}

}  // namespace

void sumPassedPawns(const Position& p, EvalState& s, int c) {
    if (c == White)
        scorePassedPawnsOf<White>(p, s);
    else
        scorePassedPawnsOf<Black>(p, s);
}

void scorePassedPawns(const Position& p, EvalState& s, int c) {
    for (int side = White; side <= Black; side++) s.sum[side] = termOf(s.acc[side]);
    sumPassedPawns(p, s, c);
    for (int side = White; side <= Black; side++) s.acc[side] = pairOfTerm(s.sum[side]);
}
