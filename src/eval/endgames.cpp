// Exact evaluators of a few endings, each returning a White-relative centipawn value.
#include "eval/endgames.h"

#include "eval/kpk.h"

namespace {

int distance(int a, int b) {
    int dr = rankOf(a) - rankOf(b), df = fileOf(a) - fileOf(b);
    if (dr < 0) dr = -dr;
    if (df < 0) df = -df;
    return dr > df ? dr : df;
}

int manhattan(int a, int b) {
    int dr = rankOf(a) - rankOf(b), df = fileOf(a) - fileOf(b);
    return (dr < 0 ? -dr : dr) + (df < 0 ? -df : df);
}

bool isLightSquare(int sq) { return ((rankOf(sq) + fileOf(sq)) & 1) != 0; }  // a1 is dark

// The squares of a king, piece and pawn ending seen from the strong side: when Black is strong the
// board is turned top to bottom and the mover reversed, so that the pawn always runs up the board.
struct MinorPawnEnding {
    int sign;
    int strongKing, weakKing, piece, pawn;
    bool strongToMove;
    int pawnFile, pawnDist, promotion;
};

MinorPawnEnding minorPawnEnding(const Position& p, int pieceType) {
    const int strong = p.pieces[White][pieceType] ? White : Black;
    const int flip = strong == White ? 0 : 56;
    MinorPawnEnding e;
    e.sign = strong == White ? 1 : -1;
    e.strongKing = kingSquare(p, strong) ^ flip;
    e.weakKing = kingSquare(p, strong ^ 1) ^ flip;
    e.piece = lowestSquare(p.pieces[strong][pieceType]) ^ flip;
    e.pawn = lowestSquare(p.pieces[strong][Pawn]) ^ flip;
    e.strongToMove = sideToMove(p) == strong;
    e.pawnFile = fileOf(e.pawn);
    e.pawnDist = 7 - rankOf(e.pawn);
    e.promotion = 56 + e.pawnFile;
    return e;
}

}  // namespace

// Drive the lone king towards a corner the bishop can cover, the strong king and knight close by.
int evalKBNK(const Position& p) {
    const int strong = p.pieces[White][Knight] ? White : Black;
    const int sign = strong == White ? 1 : -1;
    const int sK = kingSquare(p, strong), wK = kingSquare(p, strong ^ 1);
    const int knight = lowestSquare(p.pieces[strong][Knight]);
    const int bishop = lowestSquare(p.pieces[strong][Bishop]);
    const int cornerA = isLightSquare(bishop) ? 56 : 0, cornerB = isLightSquare(bishop) ? 7 : 63;
    const int toA = manhattan(wK, cornerA), toB = manhattan(wK, cornerB);
    const int corner = toA < toB ? toA : toB;
    return sign * (400 - 20 * corner - 4 * distance(sK, wK) - 2 * distance(wK, knight));
}

// A rook pawn whose promotion square the bishop cannot cover is drawn once the lone king gets
// to the corner first.
int evalKBPK(const Position& p) {
    const MinorPawnEnding e = minorPawnEnding(p, Bishop);
    const int t = e.strongToMove ? 1 : 0;
    const int dS = distance(e.strongKing, e.promotion), dW = distance(e.weakKing, e.promotion);
    const bool rookPawn = e.pawnFile == 0 || e.pawnFile == 7;
    int value;
    if (rookPawn && isLightSquare(e.promotion) != isLightSquare(e.piece) && dS - dW - t > 0 &&
        dW <= e.pawnDist + 1 - t)
        value = dW + 12 - dS - e.pawnDist;
    else
        value = 440 - 10 * e.pawnDist - 2 * dS + 2 * dW;
    return e.sign * value;
}

// A rook pawn on its seventh rank with the lone king next to the corner is drawn.
int evalKNPK(const Position& p) {
    const MinorPawnEnding e = minorPawnEnding(p, Knight);
    const int dS = distance(e.strongKing, e.promotion), dW = distance(e.weakKing, e.promotion);
    const bool rookPawn = e.pawnFile == 0 || e.pawnFile == 7;
    int value;
    if (rookPawn && e.pawnDist == 1 && dW < 2)
        value = 10 - dS;
    else
        value = 420 + 5 * distance(e.weakKing, e.pawn) - 10 * e.pawnDist - 5 * distance(e.strongKing, e.pawn) -
                3 * distance(e.piece, e.pawn);
    return e.sign * value;
}

// The bitbase decides; a won ending is worth more the further the pawn has come.
int evalKPK(const Position& p) {
    const int strong = p.pieces[White][Pawn] ? White : Black;
    const int sign = strong == White ? 1 : -1;
    const int flip = strong == White ? 56 : 0;  // the bitbase's pawn runs down the board
    const int pawn = lowestSquare(p.pieces[strong][Pawn]);
    const bool won = probeKPK(kingSquare(p, strong) ^ flip, pawn ^ flip, kingSquare(p, strong ^ 1) ^ flip,
                              sideToMove(p) == strong);
    const int r = strong == White ? rankOf(pawn) : 7 - rankOf(pawn);
    return sign * (won ? 450 + 16 * r : 3);
}
