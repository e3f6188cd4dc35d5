// Pieces: mobility, piece terms and the king-attack count, threats, outposts, blockades and pairs.
#pragma once

#include "eval/evaluate.h"

extern ScorePair knightMobility[16];
extern ScorePair bishopMobility[16];
extern ScorePair rookMobility[16];
extern ScorePair queenMobility[32];
extern ScorePair threatBonus[18];

// Rebuilds the count tables of the piece terms.
void buildPieceTables();

// Squares attacked by a set of knights, by whole-board shifts.
inline Bitboard knightAttacksOf(Bitboard knights) {
    const Bitboard one = ((knights << 1) & 0xfefefefefefefefeULL) | ((knights >> 1) & 0x7f7f7f7f7f7f7f7fULL);
    const Bitboard two = ((knights << 2) & 0xfcfcfcfcfcfcfcfcULL) | ((knights >> 2) & 0x3f3f3f3f3f3f3f3fULL);
    return (one << 16) | (one >> 16) | (two << 8) | (two >> 8);
}

// Knights, bishops, rooks and queens of side c with mobility, the king-attack count against the other
// king and its danger bonus; fills c's attack sets, weight and count. s.pawnAttacks and s.knightAttacks
// of both sides must be set.
void scorePieces(const Position& p, EvalState& s, int c);
void scoreThreats(const Position& p, EvalState& s);
// scorePieces of White, then of Black, then scoreThreats, in one call, on s.sum instead of s.acc.
void scorePiecesAndThreats(const Position& p, EvalState& s);
// Outposts, blockades, pairs and the piece majority, on s.sum.
void scoreOutposts(const Position& p, EvalState& s);
