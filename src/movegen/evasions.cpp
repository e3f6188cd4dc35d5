// Check evasions and quiet checks, found from the king outwards with the line tables.
#include "movegen/evasions.h"

#include "board/attacks.h"

namespace {

inline int forwardStep(int c) { return c == White ? 8 : -8; }

// Writes a move from `from` to every square of targets, lowest first.
inline int writeTargets(Move* out, int from, Bitboard targets) {
    int n = 0;
    while (targets) out[n++] = makeMoveCode(from, popLowest(targets));
    return n;
}

}  // namespace

int generateCapturesTo(const Position& p, Move* out, int q) {
    const int s = sideToMove(p);
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard* own = p.pieces[s];
    int n = 0;

    // Our pawns stand where a pawn of the opponent on q would attack.
    Bitboard pawns = pawnAttacksOf(s ^ 1, bit(q)) & own[Pawn];
    const bool promotes = (bit(q) & BackRanks) != 0;
    while (pawns) {
        int from = popLowest(pawns);
        if (promotes) {
            out[n++] = makeMoveCode(from, q, PromoQueen);
            out[n++] = makeMoveCode(from, q, PromoKnight);
        } else {
            out[n++] = makeMoveCode(from, q);
        }
    }

    Bitboard knights = knightAttacks[q] & own[Knight];
    while (knights) out[n++] = makeMoveCode(popLowest(knights), q);

    Bitboard kings = kingAttacks[q] & own[King];
    while (kings) out[n++] = makeMoveCode(popLowest(kings), q);

    Bitboard diagonal = bishopLines[q] & (own[Bishop] | own[Queen]);
    while (diagonal) {
        int from = popLowest(diagonal);
        if (!(between[from][q] & occupied)) out[n++] = makeMoveCode(from, q);
    }
    Bitboard straight = rookLines[q] & (own[Rook] | own[Queen]);
    while (straight) {
        int from = popLowest(straight);
        if (!(between[from][q] & occupied)) out[n++] = makeMoveCode(from, q);
    }
    return n;
}

namespace {

// Every quiet move of the piece on from (type t) onto allowed empty squares.
inline int pieceMovesOnto(int t, int from, Bitboard occupied, Bitboard allowed, Move* out) {
    Bitboard targets;
    switch (t) {
    case Knight: targets = knightAttacks[from]; break;
    case Bishop: targets = bishopAttacks(from, occupied); break;
    case Rook: targets = rookAttacks(from, occupied); break;
    case King: targets = kingAttacks[from]; break;
    default: return 0;
    }
    return writeTargets(out, from, targets & allowed);
}

// Direct checks of sliders onto the squares that see the king along its lines (kingView, empty ones only):
// a square a slider reaches has both legs of the path open. Line pieces move as straight when straight
// is true, queens both ways.
int sliderChecks(Move* out, Bitboard sliders, Bitboard kingView, bool straight, Bitboard queens, Bitboard occupied) {
    int n = 0;
    while (sliders) {
        int from = popLowest(sliders);
        Bitboard reach = straight ? rookAttacks(from, occupied) : bishopAttacks(from, occupied);
        if (queens & bit(from)) reach |= straight ? bishopAttacks(from, occupied) : rookAttacks(from, occupied);
        n += writeTargets(out + n, from, reach & kingView);
    }
    return n;
}

}  // namespace

int generateBlocks(const Position& p, Move* out, Bitboard targets) {
    const int s = sideToMove(p);
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard empty = ~occupied;
    const Bitboard* own = p.pieces[s];
    const int step = forwardStep(s);
    int n = 0;

    // Shifting keeps the pawns' order, so walking the destinations walks the pawns.
    Bitboard singles = (s == White ? own[Pawn] << 8 : own[Pawn] >> 8) & targets;
    while (singles) {
        int to = popLowest(singles);
        out[n++] = makeMoveCode(to - step, to, (bit(to) & BackRanks) ? PromoQueen : Normal);
    }

    const Bitboard doubleRank = s == White ? 0x00000000ff000000ULL : 0x000000ff00000000ULL;
    Bitboard starters = own[Pawn] & startRank[s];
    Bitboard doubles = (s == White ? ((starters << 8) & empty) << 8 : ((starters >> 8) & empty) >> 8) & targets &
                       doubleRank;
    while (doubles) {
        int to = popLowest(doubles);
        out[n++] = makeMoveCode(to - 2 * step, to, DoublePush);
    }

    Bitboard knights = own[Knight];
    while (knights) {
        int from = popLowest(knights);
        n += writeTargets(out + n, from, knightAttacks[from] & targets);
    }

    Bitboard diagonal = own[Bishop] | own[Queen];
    while (diagonal) {
        int from = popLowest(diagonal);
        Bitboard to = bishopLines[from] & targets;
        while (to) {
            int sq = popLowest(to);
            if (!(between[from][sq] & occupied)) out[n++] = makeMoveCode(from, sq);
        }
    }
    Bitboard straight = own[Rook] | own[Queen];
    while (straight) {
        int from = popLowest(straight);
        Bitboard to = rookLines[from] & targets;
        while (to) {
            int sq = popLowest(to);
            if (!(between[from][sq] & occupied)) out[n++] = makeMoveCode(from, sq);
        }
    }
    return n;
}

int generatePawnPushes(int from, int c, Bitboard occupancy, Move* out, int flags) {
    const int step = forwardStep(c);
    const int one = from + step;
    if ((bit(from) & prePromotionRank[c]) || (occupancy & bit(one))) return 0;
    int n = 0;
    if (flags & 1) out[n++] = makeMoveCode(from, one);
    if ((flags & 2) && (bit(from) & startRank[c]) && !(occupancy & bit(one + step)))
        out[n++] = makeMoveCode(from, one + step, DoublePush);
    return n;
}

int generateEnPassant(const Position& p, Move* out) {
    if (!p.enPassant) return 0;
    const int s = sideToMove(p);
    const int target = lowestSquare(p.enPassant);
    Bitboard pawns = pawnAttacksOf(s ^ 1, p.enPassant) & p.pieces[s][Pawn];
    int n = 0;
    while (pawns) out[n++] = makeMoveCode(popLowest(pawns), target, EnPassant);
    return n;
}

int generateEvasions(const Position& p, Move* out) {
    const int s = sideToMove(p);
    const int o = s ^ 1;
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard* enemy = p.pieces[o];
    if (!p.pieces[s][King]) return 0;  // a record refused by the FEN reader; nothing to evade
    const int k = kingSquare(p, s);

    // Every king move, captures included. The captures of the checker below list the king again, so
    // a checker next to the king is written twice; the search simply tries that capture twice.
    int n = writeTargets(out, k, kingAttacks[k] & ~p.pieces[s][0]);

    // The checking knight is located rather than taken from the last move, which at a root set up
    // from text need not be the knight's.
    Bitboard knights = knightAttacks[k] & enemy[Knight];
    if (knights) return n + generateCapturesTo(p, out + n, lowestSquare(knights));

    Bitboard pawns = pawnAttacksOf(s, bit(k)) & enemy[Pawn];
    if (pawns) {
        n += generateCapturesTo(p, out + n, lowestSquare(pawns));
        if (p.enPassant) n += generateEnPassant(p, out + n);
        return n;
    }

    // Sliders: capture the checker or step into its line. In a double check only the king moves
    // answer both; the rest are rejected after the move is made.
    Bitboard diagonal = bishopLines[k] & (enemy[Bishop] | enemy[Queen]);
    while (diagonal) {
        int sq = popLowest(diagonal);
        if (between[sq][k] & occupied) continue;
        n += generateCapturesTo(p, out + n, sq);
        n += generateBlocks(p, out + n, between[sq][k]);
    }
    Bitboard straight = rookLines[k] & (enemy[Rook] | enemy[Queen]);
    while (straight) {
        int sq = popLowest(straight);
        if (between[sq][k] & occupied) continue;
        n += generateCapturesTo(p, out + n, sq);
        n += generateBlocks(p, out + n, between[sq][k]);
    }
    return n;
}

int generateQuietChecks(const Position& p, Move* out) {
    const int s = sideToMove(p);
    const int o = s ^ 1;
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard empty = ~occupied;
    const Bitboard* own = p.pieces[s];
    if (!p.pieces[o][King]) return 0;  // no king to check
    const int k = kingSquare(p, o);
    Bitboard free = own[0];  // pieces not yet used for a discovered check
    int n = 0;

    // Discovered checks: one of our pieces is the only one between our slider and the king; moving
    // it off the line opens the check.
    for (int dir = 0; dir < 2; dir++) {
        const bool diag = dir == 0;
        Bitboard sliders = (diag ? bishopLines[k] & (own[Bishop] | own[Queen]) : rookLines[k] & (own[Rook] | own[Queen]));
        while (sliders) {
            int sq = popLowest(sliders);
            Bitboard blockers = between[sq][k] & occupied;
            if (!blockers || (blockers & (blockers - 1)) || !(blockers & own[0])) continue;
            int b = lowestSquare(blockers);
            int t = pieceTypeOn(p, s, b);
            if (t == Pawn) {
                // A pawn on the king's file stays on the line when it advances.
                if (!diag && fileOf(b) == fileOf(k)) continue;
                n += generatePawnPushes(b, s, occupied, out + n, 3);
                free &= ~bit(b);
            } else if (t == Knight || t == (diag ? Rook : Bishop)) {
                n += pieceMovesOnto(t, b, occupied, empty, out + n);
                free &= ~bit(b);
            } else if (t == King) {
                n += pieceMovesOnto(King, b, occupied, empty & ~(diag ? bishopLines[k] : rookLines[k]), out + n);
            }
        }
    }

    // Direct pawn checks: from a knight's jump away the single advance checks, otherwise the double.
    Bitboard pawns = pawnCheckSources[o][k] & own[Pawn];
    while (pawns) {
        int from = popLowest(pawns);
        n += generatePawnPushes(from, s, occupied, out + n, (knightAttacks[k] & bit(from)) ? 1 : 2);
    }

    Bitboard knights = own[Knight] & free;
    while (knights) {
        int from = popLowest(knights);
        n += writeTargets(out + n, from, knightAttacks[from] & knightAttacks[k] & empty);
    }

    const Bitboard queens = own[Queen];
    if (const Bitboard straight = (own[Rook] | queens) & free)
        n += sliderChecks(out + n, straight, rookAttacks(k, occupied) & empty, true, queens, occupied);
    if (const Bitboard diagonal = (own[Bishop] | queens) & free)
        n += sliderChecks(out + n, diagonal, bishopAttacks(k, occupied) & empty, false, queens, occupied);
    return n;
}
