// The Position record, hash-key tables and the from-scratch computation of keys and evaluation sums.
#pragma once

#include "board/types.h"

struct Position {
    uint32_t plyCount;        // bit 0 is the side to move
    uint32_t inCheck;         // side to move is in check
    Bitboard pieces[2][7];    // [colour][0] all, [colour][type] per type
    Bitboard touchedSquares;  // only the castling squares carry meaning
    Bitboard enPassant;       // target square bit, or 0
    uint64_t key;
    uint64_t pawnKey;
    uint64_t materialKey;
    ScorePair psqt;
    int32_t phase;
    uint32_t lastMove;
    uint32_t movedPiece;
    uint32_t capturedPiece;
    const Position* parent;
    uint8_t pvPly;             // search-owned
    uint8_t extensionCarry;    // search-owned
    uint8_t horizonExtensions; // search-owned
};

inline int sideToMove(const Position& p) { return int(p.plyCount & 1); }
inline Bitboard occupiedSquares(const Position& p) { return p.pieces[White][0] | p.pieces[Black][0]; }
inline int kingSquare(const Position& p, int c) { return lowestSquare(p.pieces[c][King]); }

// Type of colour c's piece on sq, or NoPiece. Without branches: which type stands on a square is
// unpredictable, and the lookup sits in the inner loops of move ordering, exchanges and makeMove.
inline int pieceTypeOn(const Position& p, int c, int sq) {
    // The type's three binary digits, each read from the union of the types that have it set.
    static_assert(Bishop == (Pawn | Knight) && Rook == 4 && Queen == (Pawn | Rook) && King == (Knight | Rook),
                  "the unions below follow the types' numbers");
    const Bitboard* b = p.pieces[c];
    const Bitboard ones = b[Pawn] | b[Bishop] | b[Queen];
    const Bitboard twos = b[Knight] | b[Bishop] | b[King];
    const Bitboard fours = b[Rook] | b[Queen] | b[King];
    return int(((ones >> sq) & 1) | (((twos >> sq) & 1) << 1) | (((fours >> sq) & 1) << 2));
}

// Castling rights are derived from the touched squares.
inline bool canCastleShort(const Position& p, int c) {
    return (p.touchedSquares & (c == White ? 0x90ULL : 0x9000000000000000ULL)) == 0;
}
inline bool canCastleLong(const Position& p, int c) {
    return (p.touchedSquares & (c == White ? 0x11ULL : 0x1100000000000000ULL)) == 0;
}

inline int castleIndex(Bitboard touched) {
    return int(((touched & CastleSquares) * 0x218140848e040125ULL) >> 58);
}

extern uint64_t pieceKeys[2][7][64];
extern uint64_t pawnKingKeys[2][7][64];  // zero for knights, bishops, rooks and queens
extern uint64_t sideKeys[2];
extern uint64_t enPassantKeys[64];
extern uint64_t castleKeys[64];
extern const uint64_t materialWeights[2][7];
extern const int phaseWeights[7];

// Fills the key tables from a fixed seed; called once at start-up by initBoard().
void initKeys();

// From-scratch values, used by parseFen and to check the incremental updates.
uint64_t computeKey(const Position& p);
uint64_t computePawnKey(const Position& p);
uint64_t computeMaterialKey(const Position& p);

// Recomputes psqt and phase from scratch.
void refreshIncremental(Position& p);
