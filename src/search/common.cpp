// Rules every search routine shares: the node poll, draw tests, replies, threats and margin tables.
#include "search/common.h"

#include <cmath>
#include <cstdlib>

#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "search/driver.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "shell/limits.h"
#include "shell/options.h"
#include "shell/timeman.h"
#include "shell/uci.h"

uint32_t pollCounter = 0;
int futilityMargin[24];
double threatMargin[20];

void fillFutilityMargins() {
    for (int d = 0; d < 24; d++) futilityMargin[d] = 2 * d * d + 60;
}

void fillThreatMargins() {
    for (int i = 0; i < 20; i++) threatMargin[i] = double(int(50.0 * std::pow(double(i), 0.3) + 0.5));
}

int pollNodeSlow() {
    if (firstIteration) return 0;
    uciStep();
    if (pondering) return 0;
    if (stopSearch) return 1;
    if (nodeCount >= nodeLimit || clockSeconds(clockSelect) >= hardDeadline) {
        stopSearch = 1;
        return 1;
    }
    return 0;
}

// "Drawscore" is stored as set, whatever its size; a draw must never read as a mate or overflow.
constexpr int DrawScoreLimit = 30000;

int drawValue(int ply) {
    int score = drawScore < -DrawScoreLimit ? -DrawScoreLimit : drawScore > DrawScoreLimit ? DrawScoreLimit : drawScore;
    return (ply & 1) ? -score : score;
}

int drawnByMaterial(const Position& p, int ply) {
    if (p.phase > 8 || ply <= 2 || p.inCheck) return 0;
    if (p.parent && p.parent->inCheck) return 0;
    return isDrawnMaterial(p.materialKey) ? 1 : 0;
}

int repetitionWalk(const Position& child) {
    // Two plies per step: only positions an even distance up, with the same side to move, can equal
    // the child. q can equal the child only while every move from q up to the child was reversible,
    // which the walk guarantees on reaching q; q's own move does not matter.
    const Position* q = child.parent;
    for (int distance = 2;; distance += 2) {
        if (!q || !reversibleMove(*q)) return 0;
        q = q->parent;
        if (!q) return 0;
        if (q->key == child.key) return 1;
        if (!reversibleMove(*q)) return 0;
        if (distance == 100) return 1;  // the child's move is the 101st reversible half-move in a row
        q = q->parent;
    }
}

int refinedEval(const Position& p, int staticEval, int bound, int storedScore) {
    int eval = staticEval + (p.capturedPiece ? 5 : 0);
    if (std::abs(storedScore) > MateThreshold) return eval;
    if (bound == BoundExact) return storedScore;
    if (bound == BoundLower && storedScore > eval) return storedScore;
    if (bound == BoundUpper && storedScore < eval) return storedScore;
    return eval;
}

int countReplies(const Position& p) {
    MovePicker picker;
    Position scratch;
    initPicker(picker, p, PickEvasions, 0, 0, 0);
    int mover = sideToMove(p);
    int count = 0;
    while (count < 3) {
        Move m = nextMove(picker);
        if (!m) break;
        if (!makeMove(p, scratch, m)) continue;
        if (!kingAttacked(scratch, mover)) count++;
    }
    return count;
}

// Worth of the piece that stands on the square at the start, and of a piece once it has captured there.
static const int standingValue[7] = {0, 2, 6, 7, 10, 19, 999};
static const int capturerValue[7] = {0, 1, 3, 3, 5, 10, 999};

// Least valuable usable attacker of side c on sq; removes it from attackers and occupancy.
static int takeAttacker(Bitboard attackers[7], Bitboard& occupancy, int sq) {
    for (int t = Pawn; t <= King; t++) {
        Bitboard set = attackers[t];
        if (!set) continue;
        int from = lowestSquare(set);
        if ((t == Bishop || t == Rook || t == Queen) && (between[from][sq] & occupancy)) continue;
        attackers[t] &= attackers[t] - 1;
        occupancy &= ~bit(from);
        return t;
    }
    return NoPiece;
}

// threatOnSquare for a piece of the side to move whose type is known.
static int threatOnPiece(const Position& p, int sq, int type) {
    const int us = sideToMove(p);
    Bitboard attackers[2][7];
    for (int c = 0; c < 2; c++) {
        attackers[c][NoPiece] = 0;
        attackers[c][Pawn] = pawnAttacksOf(c ^ 1, bit(sq)) & p.pieces[c][Pawn];
        attackers[c][Knight] = knightAttacks[sq] & p.pieces[c][Knight];
        attackers[c][Bishop] = bishopLines[sq] & p.pieces[c][Bishop];
        attackers[c][Rook] = rookLines[sq] & p.pieces[c][Rook];
        attackers[c][Queen] = queenLines[sq] & p.pieces[c][Queen];
        attackers[c][King] = kingAttacks[sq] & p.pieces[c][King];
        attackers[c][Queen] &= ~bit(sq);  // the line tables hold the square itself
        attackers[c][Rook] &= ~bit(sq);
        attackers[c][Bishop] &= ~bit(sq);
    }
    Bitboard occupancy = occupiedSquares(p) & ~bit(sq);

    // gain[d]: what the side making capture d has won if the exchange stops after it.
    int gain[34];
    int captures = 0;
    int onSquare = standingValue[type];
    int side = us ^ 1;
    while (captures < 32) {
        int t = takeAttacker(attackers[side], occupancy, sq);
        if (t == NoPiece) break;
        gain[captures] = onSquare - (captures ? gain[captures - 1] : 0);
        captures++;
        onSquare = capturerValue[t];
        side ^= 1;
    }
    // Either side may stop instead of capturing.
    for (int d = captures - 1; d > 0; d--) gain[d - 1] = -(gain[d] > -gain[d - 1] ? gain[d] : -gain[d - 1]);
    int opponentWins = captures && gain[0] > 0 ? gain[0] : 0;
    return -opponentWins;
}

int threatOnSquare(const Position& p, int sq) {
    const int us = sideToMove(p);
    for (int t = Pawn; t <= King; t++)
        if (p.pieces[us][t] & bit(sq)) return threatOnPiece(p, sq, t);
    return 0;
}

int threatMinimum(const Position& p, int withSeventhRank) {
    int us = sideToMove(p);
    int them = us ^ 1;
    if (withSeventhRank && (p.pieces[them][Pawn] & prePromotionRank[them])) return 15;
    // Lighter pieces are only scanned while no larger threat has been found.
    static const int kinds[5] = {Queen, Rook, Bishop, Knight, Pawn};
    static const int stillAtLeast[5] = {0, -4, -3, -2, -1};
    // A piece no opponent piece attacks cannot be lost (its threat is 0): only attacked ones are judged.
    // The opponent's attacks are gathered once; each piece would otherwise look up every kind.
    const Bitboard* they = p.pieces[them];
    const Bitboard occupancy = occupiedSquares(p);
    Bitboard attacked = pawnAttacksOf(them, they[Pawn]);
    for (Bitboard b = they[Knight]; b;) attacked |= knightAttacks[popLowest(b)];
    for (Bitboard b = they[Bishop] | they[Queen]; b;) attacked |= bishopAttacks(popLowest(b), occupancy);
    for (Bitboard b = they[Rook] | they[Queen]; b;) attacked |= rookAttacks(popLowest(b), occupancy);
    for (Bitboard b = they[King]; b;) attacked |= kingAttacks[popLowest(b)];
    int minimum = 0;
    for (int i = 0; i < 5; i++) {
        if (minimum < stillAtLeast[i]) break;
        for (Bitboard set = p.pieces[us][kinds[i]] & attacked; set;) {
            const int sq = popLowest(set);
            int v = threatOnPiece(p, sq, kinds[i]);
            if (v < minimum) minimum = v;
        }
    }
    return -minimum;
}

Bitboard enemyCampMask(const Position& p) {
    int them = sideToMove(p) ^ 1;
    Bitboard pawns = p.pieces[them][Pawn];
    Bitboard span;
    Bitboard home;
    if (them == White) {
        span = northOne(pawns) | pawnAttacksOf(White, pawns);
        span |= span << 8;
        span |= span << 16;
        span |= span << 32;
        home = 0x0000000000ffffffULL;
    } else {
        span = southOne(pawns) | pawnAttacksOf(Black, pawns);
        span |= span >> 8;
        span |= span >> 16;
        span |= span >> 32;
        home = 0xffffff0000000000ULL;
    }
    return home & ~span;
}
