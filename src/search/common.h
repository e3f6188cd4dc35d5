// Rules every search routine shares: score scale, lines, the node poll, draw tests, extension carry, threats.
#pragma once

#include <cstdint>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/position.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "movegen/picker.h"
#include "search/history.h"
#include "search/ttable.h"

// Score scale, in centipawns from the side to move's view.
constexpr int MateScore = 32000;        // a side mated at ply p scores p - MateScore
constexpr int NoScore = -32001;         // best score of a node before any move was searched
constexpr int PruneFloor = -31900;      // below this best score no quiet-move pruning or reduction
constexpr int MateThreshold = 31800;    // |score| above this is a mate score
constexpr int FullWindow = 32001;       // widest window bound

// Plies are bounded by the per-ply killer slots (256). Main-search nodes past MaxSearchPly hand over
// to quiescence, and quiescence stands pat unconditionally past MaxQuiescePly, so no path runs away.
constexpr int MaxPly = KillerPlies;
constexpr int MaxSearchPly = 200;
constexpr int MaxQuiescePly = 250;

// A principal variation: moves up to the first 0; at most 63 moves, slot 63 is always 0.
constexpr int PvSlots = 64;
struct PvLine {
    Move moves[PvSlots];
};

inline void clearLine(PvLine& line) { line.moves[0] = 0; }
inline void setSingleMove(PvLine& line, Move m) {
    line.moves[0] = m;
    line.moves[1] = 0;
}
// line = m followed by the child's line, cut to 63 moves.
inline void prependMove(PvLine& line, Move m, const PvLine& child) {
    line.moves[0] = m;
    int i = 0;
    for (; i < PvSlots - 2 && child.moves[i]; i++) line.moves[i + 1] = child.moves[i];
    line.moves[i + 1] = 0;
    line.moves[PvSlots - 1] = 0;
}

// Counts every node entry of every search routine; the poll runs on each 256th.
extern uint32_t pollCounter;

// Node poll, run at the entry of every node after the stop test. Returns 1 when the node must end
// (with 0): a stop, the node limit or the hard deadline, none of which applies while pondering.
// Only the counter is handled inline: the rest runs on one node in 256.
int pollNodeSlow();
inline int pollNode() {
    pollCounter++;
    if ((pollCounter & 255) != 0) return 0;
    return pollNodeSlow();
}

// Draw value for the side to move at this ply ("Drawscore" belongs to the engine, which moves at even
// plies). Also the value of a repeating move for the side that makes it from this ply.
int drawValue(int ply);

// Drawn material at this node (bare kings, a lone minor, minor against minor, two knights), judged only
// in light material away from the root and when neither this node nor its parent is in check.
int drawnByMaterial(const Position& p, int ply);

// Repetition or fifty-move draw of a freshly made child, walking its parents into the game history.
// A position "passes" when the move that made it could be undone: no null move, no capture, no pawn move.
inline bool reversibleMove(const Position& q) {
    return q.lastMove != 0 && q.capturedPiece == 0 && q.movedPiece != Pawn;
}
// The walk past the child, whose own move was reversible.
int repetitionWalk(const Position& child);
inline int isRepetition(const Position& child) { return reversibleMove(child) ? repetitionWalk(child) : 0; }

// Extension carry: adds the child's carried quarter ply to e (quarter plies), keeps the odd quarter in
// the child and returns the half-plies to add to the depth.
inline int applyExtension(Position& child, int e) {
    int sum = child.extensionCarry + e;
    child.extensionCarry = uint8_t(sum & 1);
    return sum / 2;
}

// Whether a piece of type t and colour c standing on sq attacks square k (another square), with the
// blockers occupancy. Without branches: the moved piece's type is unpredictable.
inline bool attacksSquare(int t, int c, int sq, int k, Bitboard occupancy) {
    return ((pieceReach[c][t & 7][sq] >> k) & 1) & ((between[sq][k] & occupancy) == 0);
}

// Whether a slider of side c reaches k in child through from, a square on a line of k that the move
// emptied: with no attack on k before the move, the only line it can have opened.
inline bool openedThrough(const Position& child, int k, int from, int c) {
    const Bitboard* b = child.pieces[c];
    const Bitboard occupancy = occupiedSquares(child);
    if (bishopLines[k] & bit(from)) {
        const Bitboard diagonal = bishopLines[k] & (b[Bishop] | b[Queen]);
        return diagonal && (bishopAttacks(k, occupancy) & diagonal);
    }
    const Bitboard straight = rookLines[k] & (b[Rook] | b[Queen]);
    return straight && (rookAttacks(k, occupancy) & straight);
}

// Makes m into child and sets the child's check flag; 0 when m is refused or leaves the mover's king
// attacked.
inline int makeLegalMove(const Position& p, Position& child, Move m) {
    if (!makeMove(p, child, m)) return 0;
    ttPrefetch(child.key);
    // The evaluation cache is read first by the child's evaluation; its table outgrows the first-level cache.
    __builtin_prefetch(&evalCache[child.key & EvalCacheMask]);
    // The child's evaluation reads its pawn entry unless its value is cached. Even where the pawns and
    // kings stand as before, the parent may have had its value from the cache and never read that entry.
    __builtin_prefetch(&pawnHashTable[child.pawnKey & PawnTableMask]);
    const int us = sideToMove(p);
    const int from = moveFrom(m), to = moveTo(m);
    // Out of check, a move can only expose its own king by moving the king, by an en-passant capture
    // (two squares leave a line) or by leaving a line through the king; other moves need no test.
    if (p.inCheck || moveKind(m) == EnPassant || child.movedPiece == King) {
        if (kingAttacked(child, us)) return 0;
    } else {
        const int own = kingSquare(p, us);
        if ((queenLines[own] & bit(from)) && openedThrough(child, own, from, us ^ 1)) return 0;
    }
    // The side not to move is never in check (the FEN reader and the legality test see to that), so
    // only the moved piece, or a line opened through its from-square, can check the opponent now.
    const int k = kingSquare(p, us ^ 1);
    if (moveKind(m) > DoublePush)
        child.inCheck = uint32_t(kingAttacked(child, us ^ 1));
    else if (queenLines[k] & bit(from))
        child.inCheck = uint32_t(attacksSquare(int(child.movedPiece), us, to, k, occupiedSquares(child)) ||
                                 openedThrough(child, k, from, us));
    else
        child.inCheck = uint32_t(attacksSquare(int(child.movedPiece), us, to, k, occupiedSquares(p)));
    return 1;
}

// A move can only give check when it leaves a line of the opponent's king (opening it) or lands on a
// line or a knight's jump of it: the opponent is never in check already. Squares of both kinds, worked
// out once per node so that most quiet moves skip the full check test.
struct CheckSquares {
    Bitboard leaving;
    Bitboard landing;
};
inline CheckSquares checkSquares(const Position& p) {
    const Bitboard king = p.pieces[sideToMove(p) ^ 1][King];
    if (!king) return CheckSquares{0, 0};  // no king, no check
    const int k = lowestSquare(king);
    return CheckSquares{queenLines[k], queenLines[k] | knightAttacks[k]};
}
// Whether the move gives check; for a move that is not an en-passant capture, castle or promotion.
inline bool givesCheckNormal(const Position& p, const CheckSquares& c, Move m) {
    if (!((c.leaving & bit(moveFrom(m))) | (c.landing & bit(moveTo(m))))) return false;
    return givesCheck(p, m) != 0;
}

// A move that changed the material: a capture, an en-passant capture or a promotion.
inline bool isTactical(const Position& child, Move m) {
    return child.capturedPiece || moveKind(m) == EnPassant || moveKind(m) >= PromoQueen;
}

// Static value of a node not in check: its evaluation staticEval plus the capture bonus, tightened by a
// table bound (0 for none) unless the stored score is a mate score.
int refinedEval(const Position& p, int staticEval, int bound, int storedScore);

// Number of legal moves of the side to move as the evasion generator writes them (a king capturing
// a checker beside it counts twice), counting stops at 3.
int countReplies(const Position& p);

// Material (0 or less) the side to move stands to lose on its square sq if the opponent starts capturing.
int threatOnSquare(const Position& p, int sq);

// Largest threat against the side to move's pieces (0..19); 15 at once for an opponent pawn on its
// seventh rank when withSeventhRank is set.
int threatMinimum(const Position& p, int withSeventhRank);

// Squares of the opponent's three home ranks beyond the reach of every opponent pawn: a pawn of the side
// to move that arrives there is a free passed pawn.
Bitboard enemyCampMask(const Position& p);

// Squares a knight's move away from the opponent's king: the only targets worth an under-promotion.
inline Bitboard underPromotionTargets(const Position& p) {
    return knightAttacks[kingSquare(p, sideToMove(p) ^ 1)];
}

// The frame each invocation of a search routine keeps for itself (a local, never a global array).
struct SearchStack {
    Position child;      // each move is made into it; nothing is unmade
    MovePicker picker;
    PvLine scratchLine;  // handed to children and probes
    QuietList quiets;    // quiet moves made here, in order
    Move hashMove;
    int hashScore;
    int best;
    int movesSearched;
    int replies;         // legal replies when in check (0..3), or 10 when not counted
};

// Margin tables, defined here and filled by the driver at every search start.
extern int futilityMargin[24];    // 2 * d * d + 60
extern double threatMargin[20];   // (int)(50 * i^0.3 + 0.5)
void fillFutilityMargins();
void fillThreatMargins();
