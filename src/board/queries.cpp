// Attack maps, exact and fast check tests, the pruning check guess and the grade of the last move's threat.
#include "board/queries.h"

#include "board/attacks.h"
#include "movegen/see.h"

Bitboard attackedBy(const Position& p, int c) {
    const Bitboard occupancy = occupiedSquares(p);
    const Bitboard* own = p.pieces[c];
    Bitboard attacked = pawnAttacksOf(c, own[Pawn]);
    for (Bitboard b = own[Knight]; b;) attacked |= knightAttacks[popLowest(b)];
    for (Bitboard b = own[Bishop] | own[Queen]; b;) attacked |= bishopAttacks(popLowest(b), occupancy);
    for (Bitboard b = own[Rook] | own[Queen]; b;) attacked |= rookAttacks(popLowest(b), occupancy);
    for (Bitboard b = own[King]; b;) attacked |= kingAttacks[popLowest(b)];
    return attacked;
}

int sideInCheck(const Position& p, int c) {
    return (attackedBy(p, c ^ 1) & p.pieces[c][King]) != 0;
}

int kingAttacked(const Position& p, int c) {
    c &= 1;
    if (!p.pieces[c][King]) return 0;  // a king-less record is refused by parseFen; never index with it
    const int k = kingSquare(p, c);
    const Bitboard* them = p.pieces[c ^ 1];
    const Bitboard occupancy = occupiedSquares(p);
    if (knightAttacks[k] & them[Knight]) return 1;
    // The magic lookups only for a slider on a line through the king.
    const Bitboard diagonal = bishopLines[k] & (them[Queen] | them[Bishop]);
    if (diagonal && (bishopAttacks(k, occupancy) & diagonal)) return 1;
    const Bitboard straight = rookLines[k] & (them[Queen] | them[Rook]);
    if (straight && (rookAttacks(k, occupancy) & straight)) return 1;
    if (pawnAttacksOf(c, bit(k)) & them[Pawn]) return 1;
    if (kingAttacks[k] & them[King]) return 1;
    return 0;
}

int givesCheck(const Position& p, Move m) {
    const int s = sideToMove(p);
    const Bitboard* own = p.pieces[s];
    if (!p.pieces[s ^ 1][King]) return 0;
    const int k = kingSquare(p, s ^ 1);
    const Bitboard kingBit = bit(k);
    const int from = moveFrom(m), to = moveTo(m);
    const Bitboard fromBit = bit(from);
    const Bitboard occupancy = occupiedSquares(p);

    // Direct check from the to-square, judged on the occupancy before the move.
    if (own[King] & fromBit) {
        if (kingAttacks[to] & kingBit) return 1;
    } else if (own[Queen] & fromBit) {
        if ((queenLines[to] & kingBit) && !(between[to][k] & occupancy)) return 1;
    } else if (own[Rook] & fromBit) {
        if ((rookLines[to] & kingBit) && !(between[to][k] & occupancy)) return 1;
    } else if (own[Bishop] & fromBit) {
        if ((bishopLines[to] & kingBit) && !(between[to][k] & occupancy)) return 1;
    } else if (own[Knight] & fromBit) {
        if (knightAttacks[to] & kingBit) return 1;
    } else if (own[Pawn] & fromBit) {
        if (pawnAttacksOf(s, bit(to)) & kingBit) return 1;
    }

    // Discovered check: a line piece behind the from-square, seen from the king with the move applied.
    const Bitboard after = (occupancy & ~fromBit) | bit(to);
    if (bishopAttacks(k, after) & (own[Queen] | own[Bishop])) return 1;
    if (rookAttacks(k, after) & (own[Queen] | own[Rook])) return 1;
    return 0;
}

namespace {

// 1 when x's piece of type mover on t wins material by capturing one of the targets, else 0. Any
// winning target answers, so they are taken kind by kind, each victim's type known.
int winsByCapture(const Position& p, int t, int mover, Bitboard targets) {
    const Bitboard* them = p.pieces[sideToMove(p)];
    for (int victim = Pawn; victim <= King && targets; victim++) {
        for (Bitboard b = targets & them[victim]; b;)
            if (seeCaptureAtLeast(p, t, popLowest(b), 1, victim, mover, 1)) return 1;
        targets &= ~them[victim];
    }
    return 0;
}

// The pieces of the set that have nothing standing between them and t.
Bitboard clearLine(Bitboard pieces, int t, Bitboard occupancy) {
    Bitboard clear = 0;
    while (pieces) {
        int q = popLowest(pieces);
        if (!(between[q][t] & occupancy)) clear |= bit(q);
    }
    return clear;
}

}  // namespace

int lastMoveThreat(const Position& p) {
    if (p.lastMove == 0 || p.plyCount == 0) return 0;
    const int s = sideToMove(p);
    const int x = s ^ 1;
    const int t = moveTo(p.lastMove);
    const Bitboard tBit = bit(t);
    const Bitboard* mover = p.pieces[x];
    const Bitboard* them = p.pieces[s];
    const Bitboard occupancy = occupiedSquares(p);

    if (mover[Pawn] & tBit) return (pawnAttacksOf(x, tBit) & them[0] & ~them[Pawn]) ? 2 : 0;
    if (mover[Knight] & tBit) {
        if (knightAttacks[t] & (them[Queen] | them[Rook])) return 2;
        return winsByCapture(p, t, Knight, knightAttacks[t] & (them[Bishop] | them[Pawn]));
    }
    if (mover[Bishop] & tBit) {
        if (clearLine(bishopLines[t] & (them[Queen] | them[Rook]), t, occupancy)) return 2;
        return winsByCapture(p, t, Bishop, clearLine(bishopLines[t] & (them[Knight] | them[Pawn]), t, occupancy));
    }
    if (mover[Rook] & tBit) {
        if (clearLine(rookLines[t] & them[Queen], t, occupancy)) return 2;
        return winsByCapture(p, t, Rook,
                             clearLine(rookLines[t] & (them[Knight] | them[Pawn] | them[Bishop]), t, occupancy));
    }
    if (mover[Queen] & tBit)
        return winsByCapture(p, t, Queen, clearLine(queenLines[t] & them[0] & ~them[Queen], t, occupancy));
    if (mover[King] & tBit) return winsByCapture(p, t, King, kingAttacks[t] & them[0]);
    return 0;
}
