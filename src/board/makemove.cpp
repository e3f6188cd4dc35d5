// Copy-make of a move or a null move, keeping keys, castling rights and evaluation sums up to date.
#include "board/makemove.h"

#include "board/fen.h"
#include "eval/psqt.h"
#include "shell/log.h"

uint64_t nodeCount = 0;
int stopSearch = 0;

namespace {

constexpr int PromotionPiece[8] = {0, 0, 0, 0, Queen, Knight, Rook, Bishop};

// The rook's square of a castle with the king going to `to`: file h for a g-file destination, a for c.
inline int castleRookFrom(int to) { return (to & 60) | ((to & 4) >> 1) | ((to & 4) >> 2); }

}  // namespace

int makeMove(const Position& parent, Position& child, Move m) {
#if defined(__clang__)
    // In one piece clang calls the library's memcpy (or rep movs) for a record this size; in pieces of
    // at most 128 bytes it moves it through vector registers, as g++ does anyway.
    static_assert(sizeof(Position) > 128 && sizeof(Position) <= 256, "two pieces");
    __builtin_memcpy_inline(&child, &parent, 128);
    __builtin_memcpy_inline(reinterpret_cast<char*>(&child) + 128, reinterpret_cast<const char*>(&parent) + 128,
                            sizeof(Position) - 128);
#else
    child = parent;
#endif
    child.parent = &parent;
    child.lastMove = m;
    child.movedPiece = 0;
    child.capturedPiece = 0;
    if (!stopSearch) ++nodeCount;

    if (child.enPassant) {
        child.key ^= enPassantKeys[lowestSquare(child.enPassant)];
        child.enPassant = 0;
    }
    const int s = sideToMove(parent), o = s ^ 1;
    child.key ^= sideKeys[s] ^ sideKeys[o];

    if (m == 0) {
        ++child.plyCount;
        child.inCheck = 0;
        return 1;
    }

    const int from = moveFrom(m), to = moveTo(m), kind = moveKind(m);
    const Bitboard fromBit = bit(from), toBit = bit(to);
    const int t = pieceTypeOn(parent, s, from);
    // Castling rights come from the FEN's word alone; without the king and rook in place the rook
    // jump would conjure pieces out of nothing, so such a castle is refused like any illegal move.
    if (t == NoPiece || (kind == Castle && (t != King || !(parent.pieces[s][Rook] & bit(castleRookFrom(to)))))) {
        char text[6];
        moveToText(m, text);
        logPrintf("\n ILLEGAL MOVE IN SEARCH\n  move in question: %s", text);
        printBoard(parent);
        return 0;
    }

    child.movedPiece = uint32_t(t);
    child.key ^= pieceKeys[s][t][from] ^ pieceKeys[s][t][to];
    child.pawnKey ^= pawnKingKeys[s][t][from] ^ pawnKingKeys[s][t][to];
    child.psqt = pairAdd(child.psqt, pairSub(pieceSquareTable[s][t][to], pieceSquareTable[s][t][from]));
    child.pieces[s][t] ^= fromBit | toBit;
    child.pieces[s][0] ^= fromBit | toBit;

    // Castling rights follow from the touched squares: swap the old rights key for the new one. A move
    // that touches no castling square still untouched leaves the index, and so the key, as it was.
    const bool rightsChange = (fromBit | toBit) & CastleSquares & ~child.touchedSquares;
    if (rightsChange) child.key ^= castleKeys[castleIndex(child.touchedSquares)];
    child.touchedSquares |= fromBit | toBit;

    if (kind == Castle) {
        const int rookFrom = castleRookFrom(to);
        const int rookTo = (from + to) / 2;
        const Bitboard rookBits = bit(rookFrom) | bit(rookTo);
        child.key ^= pieceKeys[s][Rook][rookTo] ^ pieceKeys[s][Rook][rookFrom];
        child.psqt =
            pairAdd(child.psqt, pairSub(pieceSquareTable[s][Rook][rookTo], pieceSquareTable[s][Rook][rookFrom]));
        child.pieces[s][Rook] ^= rookBits;
        child.pieces[s][0] ^= rookBits;
        child.touchedSquares |= rookBits;
        child.key ^= castleKeys[castleIndex(child.touchedSquares)];
        ++child.plyCount;
        return 1;
    }
    if (rightsChange) child.key ^= castleKeys[castleIndex(child.touchedSquares)];

    if (kind >= PromoQueen) {
        const int promoted = PromotionPiece[kind];
        child.key ^= pieceKeys[s][Pawn][to] ^ pieceKeys[s][promoted][to];
        child.pawnKey ^= pawnKingKeys[s][Pawn][to];
        child.psqt = pairAdd(child.psqt, pairSub(pieceSquareTable[s][promoted][to], pieceSquareTable[s][Pawn][to]));
        child.pieces[s][Pawn] ^= toBit;
        child.pieces[s][promoted] ^= toBit;
        child.materialKey += materialWeights[s][promoted] - materialWeights[s][Pawn];
        child.phase += phaseWeights[promoted];
    } else if (kind == EnPassant) {
        const int victim = (from & 56) | (to & 7);
        const Bitboard victimBit = bit(victim);
        child.materialKey -= materialWeights[o][Pawn];
        child.key ^= pieceKeys[o][Pawn][victim];
        child.pawnKey ^= pawnKingKeys[o][Pawn][victim];
        child.pieces[o][Pawn] ^= victimBit;
        child.pieces[o][0] ^= victimBit;
        child.psqt = pairSub(child.psqt, pieceSquareTable[o][Pawn][victim]);
        ++child.plyCount;
        return 1;
    } else if (kind == DoublePush) {
        if ((westOne(toBit) | eastOne(toBit)) & parent.pieces[o][Pawn]) {
            const int target = (from + to) / 2;
            child.enPassant = bit(target);
            child.key ^= enPassantKeys[target];
        }
        ++child.plyCount;
        return 1;
    }

    if (parent.pieces[o][0] & toBit) {
        const int c = pieceTypeOn(parent, o, to);
        if (c == King) logPrintf("ERROR: king capture here\n");
        child.capturedPiece = uint32_t(c);
        child.materialKey -= materialWeights[o][c];
        child.key ^= pieceKeys[o][c][to];
        child.pawnKey ^= pawnKingKeys[o][c][to];
        child.psqt = pairSub(child.psqt, pieceSquareTable[o][c][to]);
        child.phase -= phaseWeights[c];
        child.pieces[o][c] ^= toBit;
        child.pieces[o][0] ^= toBit;
    }
    ++child.plyCount;
    return 1;
}
