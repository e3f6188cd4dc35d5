// Static exchange evaluation: the least-valuable-attacker capture sequence on one square, scored by the swap rule.
#include "movegen/see.h"

#include "board/attacks.h"

namespace {

constexpr const int* MoverValue = seeMoverValue;
// Value of a piece that recaptures and then stands on the square; a recapturing queen counts a little more.
constexpr int RecaptureValue[7] = {0, 1, 3, 3, 5, 10, 999};

constexpr int SeeMaxDepth = 40;  // more than the 32 pieces a board can hold

// Full exchange: every capture of the sequence, then the swap-rule back-up.
int exchange(const Position& p, Move m, int byOpponent) {
    if (m & 0x2000) return 0;  // en passant, castling, rook and bishop promotions
    const int from = moveFrom(m), to = moveTo(m);
    const int us = sideToMove(p) ^ (byOpponent & 1);
    const int them = us ^ 1;
    const Bitboard fromBit = bit(from), toBit = bit(to);

    int gain[SeeMaxDepth];
    gain[0] = from == to ? 0 : MoverValue[pieceTypeOn(p, them, to)];
    int onSquare = MoverValue[pieceTypeOn(p, us, from)];

    // The set of possible recapturers never grows during the exchange; with none, the first capture stands.
    const Bitboard* they = p.pieces[them];
    if (!(((they[Pawn] & pawnAttacksOf(us, toBit)) | (they[Knight] & knightAttacks[to]) |
           (they[Bishop] & bishopLines[to]) | (they[Rook] & rookLines[to]) | (they[Queen] & queenLines[to]) |
           (they[King] & kingAttacks[to])) &
          ~toBit))
        return gain[0];

    // Attackers on an empty board; line pieces become usable once nothing stands between them and the square.
    Bitboard attackers[2][7];
    Bitboard keep[2];  // the mover has left its square; the piece on the target cannot attack it
    keep[us] = ~fromBit;
    keep[them] = ~toBit;
    for (int c = White; c <= Black; c++) {
        attackers[c][Pawn] = p.pieces[c][Pawn] & pawnAttacksOf(c ^ 1, toBit) & keep[c];
        attackers[c][Knight] = p.pieces[c][Knight] & knightAttacks[to] & keep[c];
        attackers[c][Bishop] = p.pieces[c][Bishop] & bishopLines[to] & keep[c];
        attackers[c][Rook] = p.pieces[c][Rook] & rookLines[to] & keep[c];
        attackers[c][Queen] = p.pieces[c][Queen] & queenLines[to] & keep[c];
        attackers[c][King] = p.pieces[c][King] & kingAttacks[to] & keep[c];
    }
    Bitboard occupancy = occupiedSquares(p) & ~toBit & ~fromBit;

    int depth = 0;
    int side = them;
    while (depth + 1 < SeeMaxDepth) {
        Bitboard* own = attackers[side];
        int chosen = NoPiece;
        for (int t = Pawn; t <= King; t++) {
            if (!own[t]) continue;
            if (t >= Bishop && t <= Queen && (between[lowestSquare(own[t])][to] & occupancy)) continue;
            chosen = t;
            break;
        }
        if (chosen == NoPiece) break;
        Bitboard used = own[chosen] & (0 - own[chosen]);
        own[chosen] ^= used;
        occupancy &= ~used;
        depth++;
        gain[depth] = onSquare - gain[depth - 1];
        onSquare = RecaptureValue[chosen];
        side ^= 1;
    }

    // Each side may decline to capture: back the results up from the end of the sequence.
    for (; depth > 0; depth--) {
        int recapture = gain[depth];
        int decline = -gain[depth - 1];
        gain[depth - 1] = -(recapture > decline ? recapture : decline);
    }
    return gain[0];
}

// The least valuable piece of one side that can capture on to now (the same choice as the full
// exchange: a slider kind counts only when its lowest piece has a clear line). It leaves the board:
// added to gone (that side's used pieces) and taken out of the occupancy. NoPiece when there is none.
// pawnHits is the set of squares from which that side's pawns attack to.
inline int takeCapturer(const Bitboard* own, Bitboard pawnHits, int to, Bitboard& gone, Bitboard& occupancy) {
    Bitboard set;
    int type;
    if ((set = own[Pawn] & pawnHits & ~gone)) {
        type = Pawn;
    } else if ((set = own[Knight] & knightAttacks[to] & ~gone)) {
        type = Knight;
    } else if ((set = own[Bishop] & bishopLines[to] & ~gone) && !(between[lowestSquare(set)][to] & occupancy)) {
        type = Bishop;
    } else if ((set = own[Rook] & rookLines[to] & ~gone) && !(between[lowestSquare(set)][to] & occupancy)) {
        type = Rook;
    } else if ((set = own[Queen] & queenLines[to] & ~gone) && !(between[lowestSquare(set)][to] & occupancy)) {
        type = Queen;
    } else if ((set = own[King] & kingAttacks[to] & ~gone)) {
        type = King;
    } else {
        return NoPiece;
    }
    const Bitboard used = set & (0 - set);
    gone |= used;
    occupancy &= ~used;
    return type;
}

// Squares from which a pawn of colour c attacks each square, so that a capture sequence reads them in one load.
struct PawnHitTable {
    Bitboard hits[2][64];
    constexpr PawnHitTable() : hits() {
        for (int sq = 0; sq < 64; sq++) {
            const Bitboard b = Bitboard(1) << sq;
            hits[White][sq] = pawnAttacksOf(Black, b);
            hits[Black][sq] = pawnAttacksOf(White, b);
        }
    }
};
constexpr PawnHitTable pawnHitTable;

// The same minimax as the full exchange, walked forward against the threshold: balance is S's material
// if the side to capture next declines. S's opponent captures only to push it below the threshold, and
// S recaptures only to lift it back, so the walk ends as soon as one side has no reason to go on.
// Called once S's move is known not to settle the question by itself; or, with MoverKnown false, once
// balance is known to reach the threshold: onSquare is then not given, and the mover's type is looked
// up only if the opponent is found able to capture.
// Kept inline at each of its three entries, as the compiler would not: a call costs more than most walks.
template <bool MoverKnown>
__attribute__((always_inline)) inline bool walkAtLeast(const Position& p, int from, int to, int us, int balance,
                                                       int onSquare, int threshold) {
    const int them = us ^ 1;
    const Bitboard fromBit = bit(from), toBit = bit(to);
    // The mover has left its square; the piece on the target cannot take itself.
    Bitboard goneUs = fromBit, goneThem = toBit;
    const Bitboard* ours = p.pieces[us];
    const Bitboard* theirs = p.pieces[them];
    Bitboard occupancy = occupiedSquares(p) & ~toBit & ~fromBit;

    // The opponent's first capture; declining leaves balance, which is at or above the threshold.
    int type = takeCapturer(theirs, pawnHitTable.hits[them][to], to, goneThem, occupancy);
    if (type == NoPiece) return true;
    if (!MoverKnown) {
        onSquare = MoverValue[pieceTypeOn(p, us, from)];
        if (balance - onSquare >= threshold) return true;
    }
    balance -= onSquare;
    onSquare = RecaptureValue[type];
    for (int captures = 1;;) {
        // S to capture; declining leaves balance, which is below the threshold.
        if (balance + onSquare < threshold) return false;
        if (++captures >= SeeMaxDepth) return false;  // where the full exchange stops too
        type = takeCapturer(ours, pawnHitTable.hits[us][to], to, goneUs, occupancy);
        if (type == NoPiece) return false;
        balance += onSquare;
        onSquare = RecaptureValue[type];

        // The opponent to capture.
        if (balance - onSquare >= threshold) return true;  // S stays at or above it even if taken back
        if (++captures >= SeeMaxDepth) return true;
        type = takeCapturer(theirs, pawnHitTable.hits[them][to], to, goneThem, occupancy);
        if (type == NoPiece) return true;
        balance -= onSquare;
        onSquare = RecaptureValue[type];
    }
}

}  // namespace

int see(const Position& p, Move m, int byOpponent) { return exchange(p, m, byOpponent); }

bool seeAtLeast(const Position& p, Move m, int byOpponent, int threshold) {
    if (m & 0x2000) return 0 >= threshold;
    const int from = moveFrom(m), to = moveTo(m);
    const int us = sideToMove(p) ^ (byOpponent & 1);
    // Most moves judged here go to an empty square, which needs no type lookup.
    const bool victimThere = from != to && (p.pieces[us ^ 1][0] & bit(to));
    const int balance = victimThere ? MoverValue[pieceTypeOn(p, us ^ 1, to)] : 0;
    if (balance < threshold) return false;
    // Onto an empty square the mover's value matters only if the opponent can capture there.
    if (!victimThere) return walkAtLeast<false>(p, from, to, us, balance, 0, threshold);
    const int onSquare = MoverValue[pieceTypeOn(p, us, from)];
    if (balance - onSquare >= threshold) return true;  // settled before any recapture is looked at
    return walkAtLeast<true>(p, from, to, us, balance, onSquare, threshold);
}

bool seeCaptureAtLeast(const Position& p, int from, int to, int byOpponent, int victim, int mover, int threshold) {
    const int balance = MoverValue[victim], onSquare = MoverValue[mover];
    if (balance < threshold) return false;
    if (balance - onSquare >= threshold) return true;
    return walkAtLeast<true>(p, from, to, sideToMove(p) ^ (byOpponent & 1), balance, onSquare, threshold);
}
