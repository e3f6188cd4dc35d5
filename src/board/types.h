// Basic vocabulary of the engine: squares, colours, pieces, move codes, bitboards and score pairs.
#pragma once

#include <cstdint>

using Bitboard = uint64_t;
using Move = uint32_t;       // 16-bit code; the upper half carries an ordering key inside the picker
using ScorePair = uint64_t;  // opening lane in bits 32..62, endgame lane in bits 0..30

enum Color : int { White = 0, Black = 1 };

enum PieceType : int { NoPiece = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

enum MoveKind : int {
    Normal = 0,
    DoublePush = 1,
    EnPassant = 2,
    Castle = 3,
    PromoQueen = 4,
    PromoKnight = 5,
    PromoRook = 6,
    PromoBishop = 7
};

constexpr Bitboard NotFileA = 0xfefefefefefefefeULL;
constexpr Bitboard NotFileH = 0x7f7f7f7f7f7f7f7fULL;
constexpr Bitboard BackRanks = 0xff000000000000ffULL;
constexpr Bitboard CastleSquares = 0x9100000000000091ULL;  // a1 e1 h1 a8 e8 h8

constexpr int MaxMoves = 256;  // room a caller gives a full generator

inline constexpr Bitboard bit(int sq) { return 1ULL << sq; }
inline constexpr int fileOf(int sq) { return sq & 7; }
inline constexpr int rankOf(int sq) { return sq >> 3; }

// Without a hardware popcount the builtin becomes a library call; the bit-parallel count is faster.
inline int popCount(Bitboard b) {
#if defined(__POPCNT__)
    return __builtin_popcountll(b);
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }  // b must be non-zero
inline int popLowest(Bitboard& b) {
    int sq = __builtin_ctzll(b);
    b &= b - 1;
    return sq;
}

inline constexpr Bitboard northOne(Bitboard b) { return b << 8; }
inline constexpr Bitboard southOne(Bitboard b) { return b >> 8; }
inline constexpr Bitboard eastOne(Bitboard b) { return (b << 1) & NotFileA; }
inline constexpr Bitboard westOne(Bitboard b) { return (b >> 1) & NotFileH; }
inline constexpr Bitboard northEastOne(Bitboard b) { return (b << 9) & NotFileA; }
inline constexpr Bitboard northWestOne(Bitboard b) { return (b << 7) & NotFileH; }
inline constexpr Bitboard southEastOne(Bitboard b) { return (b >> 7) & NotFileA; }
inline constexpr Bitboard southWestOne(Bitboard b) { return (b >> 9) & NotFileH; }

// Squares attacked by a set of pawns of colour c.
inline constexpr Bitboard pawnAttacksOf(int c, Bitboard pawns) {
    return c == White ? (northEastOne(pawns) | northWestOne(pawns)) : (southEastOne(pawns) | southWestOne(pawns));
}

inline constexpr int moveTo(Move m) { return m & 63; }
inline constexpr int moveFrom(Move m) { return (m >> 6) & 63; }
inline constexpr int moveKind(Move m) { return (m >> 12) & 7; }
inline constexpr Move makeMoveCode(int from, int to, int kind = Normal) {
    return Move(to | (from << 6) | (kind << 12));
}

// Score pairs: two 31-bit two's-complement lanes with guard bits, summed with one add and a mask.
constexpr ScorePair PairMask = 0x7fffffff7fffffffULL;

inline constexpr ScorePair makePair(int opening, int endgame) {
    return ((ScorePair(uint32_t(opening) & 0x7fffffffu) << 32) | (uint32_t(endgame) & 0x7fffffffu));
}
inline constexpr ScorePair pairAdd(ScorePair a, ScorePair b) { return (a + b) & PairMask; }
inline constexpr ScorePair pairSub(ScorePair a, ScorePair b) {
    return (a + ((0x8000000080000000ULL - b) & PairMask)) & PairMask;
}
inline constexpr int laneValue(uint32_t lane) { return int32_t(lane << 1) >> 1; }
inline constexpr int pairOpening(ScorePair p) { return laneValue(uint32_t(p >> 32) & 0x7fffffffu); }
inline constexpr int pairEndgame(ScorePair p) { return laneValue(uint32_t(p) & 0x7fffffffu); }
