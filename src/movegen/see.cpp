// Static exchange evaluation: the least-valuable-attacker capture sequence on one square, scored by the swap rule.
#include "movegen/see.h"

#include "board/attacks.h"

namespace {

// Value of the piece that moves first or is captured by it.
constexpr int MoverValue[7] = {0, 1, 3, 3, 5, 9, 999};
// Value of a piece that recaptures and then stands on the square; a recapturing queen counts a little more.
constexpr int RecaptureValue[7] = {0, 1, 3, 3, 5, 10, 999};

constexpr int SeeMaxDepth = 40;  // more than the 32 pieces a board can hold

int pieceOn(const Position& p, int c, Bitboard square) {
    for (int t = Pawn; t <= King; t++)
        if (p.pieces[c][t] & square) return t;
    return NoPiece;
}

// With signOnly a result that is certainly not negative may come back early as some value >= 0.
template <bool signOnly>
inline int exchange(const Position& p, Move m, int byOpponent) {
    if (m & 0x2000) return 0;  // en passant, castling, rook and bishop promotions
    const int from = moveFrom(m), to = moveTo(m);
    const int us = sideToMove(p) ^ (byOpponent & 1);
    const int them = us ^ 1;
    const Bitboard fromBit = bit(from), toBit = bit(to);

    int gain[SeeMaxDepth];
    gain[0] = from == to ? 0 : MoverValue[pieceOn(p, them, toBit)];
    int onSquare = MoverValue[pieceOn(p, us, fromBit)];
    // Taking a piece worth at least the capturer cannot lose: the opponent may only win the capturer back.
    if (signOnly && gain[0] >= onSquare) return 0;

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

}  // namespace

int see(const Position& p, Move m, int byOpponent) { return exchange<false>(p, m, byOpponent); }

bool seeAtLeastZero(const Position& p, Move m) { return exchange<true>(p, m, 0) >= 0; }
