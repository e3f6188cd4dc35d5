// Pseudo-legal move generators (all moves, castles, captures, quiet moves) and the pseudo-legality test.
#pragma once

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
int isPseudoLegal(const Position& p, Move m);
