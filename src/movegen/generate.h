// Pseudo-legal move generators (all moves, castles, captures, quiet moves) and the pseudo-legality test.
#pragma once

#include "board/attacks.h"
#include "board/position.h"

// One side's piece types read square by square as pieceTypeOn reads them, with the unions made once
// for a whole list of lookups.
struct TypeUnions {
    Bitboard ones, twos, fours;
};

inline TypeUnions typeUnionsOf(const Position& p, int c) {
    const Bitboard* b = p.pieces[c];
    return {b[Pawn] | b[Bishop] | b[Queen], b[Knight] | b[Bishop] | b[King], b[Rook] | b[Queen] | b[King]};
}

inline int typeOn(const TypeUnions& u, int sq) {
    return int(((u.ones >> sq) & 1) | (((u.twos >> sq) & 1) << 1) | (((u.fours >> sq) & 1) << 2));
}

int generateAll(const Position& p, Move* out);
int generateCastles(const Position& p, int c, Move* out);
int generateCaptures(const Position& p, Move* out);
// generateCaptures' moves in the same order, each with the captures stage's ordering key in its high 16
// bits: 14 for en passant, 64 x victim - 2 for a promotion, otherwise 32 x victim - 2 x attacker.
int generateKeyedCaptures(const Position& p, Move* out);
int generateQuiets(const Position& p, Move* out);

// The quiet moves in generateQuiets' order, each handed to emit(move, type of the moving piece), so that
// a caller keying them need not look the piece up again nor read the moves back from a list.
template <class Emit>
inline void forEachQuiet(const Position& p, Emit&& emit) {
    const int s = sideToMove(p);
    const Bitboard occupied = occupiedSquares(p);
    const Bitboard empty = ~occupied;
    const Bitboard pawns = p.pieces[s][Pawn];
    const int step = s == White ? 8 : -8;
    auto forward = [s](Bitboard b) { return s == White ? northOne(b) : southOne(b); };
    auto piece = [&emit](int from, Bitboard targets, int type) {
        const Move base = Move(from << 6);
        while (targets) emit(base | Move(popLowest(targets)), type);
    };

    Move castles[2];
    const int castleCount = generateCastles(p, s, castles);
    for (int i = 0; i < castleCount; i++) emit(castles[i], King);
    for (Bitboard b = forward(pawns & ~prePromotionRank[s]) & empty; b;) {
        const int to = popLowest(b);
        emit(makeMoveCode(to - step, to, Normal), Pawn);
    }
    for (Bitboard b = p.pieces[s][Knight]; b;) {
        const int sq = popLowest(b);
        piece(sq, knightAttacks[sq] & empty, Knight);
    }
    for (Bitboard b = p.pieces[s][Bishop]; b;) {
        const int sq = popLowest(b);
        piece(sq, bishopAttacks(sq, occupied) & empty, Bishop);
    }
    for (Bitboard b = p.pieces[s][Rook]; b;) {
        const int sq = popLowest(b);
        piece(sq, rookAttacks(sq, occupied) & empty, Rook);
    }
    for (Bitboard b = p.pieces[s][Queen]; b;) {
        const int sq = popLowest(b);
        piece(sq, queenAttacks(sq, occupied) & empty, Queen);
    }
    for (Bitboard b = p.pieces[s][King]; b;) {
        const int sq = popLowest(b);
        piece(sq, kingAttacks[sq] & empty, King);
    }
    for (Bitboard b = forward(forward(pawns & startRank[s]) & empty) & empty; b;) {
        const int to = popLowest(b);
        emit(makeMoveCode(to - 2 * step, to, DoublePush), Pawn);
    }
}
int isPseudoLegal(const Position& p, Move m);
