// Quiescence search: stand pat or resolve captures, queen promotions, near-horizon checks and evasions.
#include "search/quiesce.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "eval/psqt.h"
#include "movegen/picker.h"
#include "movegen/see.h"
#include "search/ttable.h"

int quiesce(const Position& position, int alpha, int beta, int depth, int ply, PvLine& line) {
    if (stopSearch) return 0;
    // Every early return below must leave an empty line: callers reuse theirs from move to move.
    clearLine(line);
    if (pollNode()) return 0;
    if (drawnByMaterial(position, ply)) return drawValue(ply);
    // Nothing is resolved this far from the root; the static value has to do.
    if (ply >= MaxQuiescePly) return evaluate(position);

    const bool zeroWindow = alpha + 1 == beta;
    // The evaluation is worked out while the table bucket the parent prefetched is still on its way.
    const bool inCheck = position.inCheck != 0;
    EvalDraft draft;
    if (!inCheck) draftEvaluation(position, draft);
    // The loop's own constants need no table answer either: they are ready before the bucket is.
    const int phaseRow = position.phase < 96 ? (position.phase > 0 ? position.phase : 0) : 96;
    const int lastTo = moveTo(position.lastMove);
    const CheckSquares checks = checkSquares(position);

    // Hash probe.
    int hitScore = 0;     // as stored
    int hitBound = 0;     // 0: no hit
    Move hashMove = 0;
    if (depth >= -10) {
        if (const TTEntry* entry = ttLookup(position.key)) {
            hitScore = entry->score;
            hitBound = entry->bound & 15;
            hashMove = entry->move;
            if (zeroWindow && entry->depth >= depth) {
                int s = scoreFromTable(hitScore, ply);
                if ((hitBound & BoundLower) && s >= beta) return s;
                if ((hitBound & BoundUpper) && s <= alpha) return s;
            }
        }
    }

    const int us = sideToMove(position);
    const int them = us ^ 1;
    int eval = 0;
    int best;
    int movesSearched;
    bool quietFilter = false;
    MovePicker picker;
    if (!inCheck) {
        eval = refinedEval(position, commitEvaluation(position, draft), hitBound, hitScore);
        if (depth < -59) return eval;
        if (eval >= beta) return eval;
        if (eval > alpha) alpha = eval;
        best = eval;
        movesSearched = 1;  // standing pat is a move: no mate or stalemate is reported from here
        if (depth == 0 || ((depth == -1 || depth == -2) && !zeroWindow)) {
            initPicker(picker, position, PickCapturesChecks, hashMove, 0, 0);
            quietFilter = true;
        } else {
            initPicker(picker, position, PickCaptures, 0, 0, 0);
        }
    } else {
        best = NoScore;
        movesSearched = 0;
        initPicker(picker, position, PickEvasions, hashMove, 0, 0);
    }

    Position child;
    PvLine scratch;
    for (Move m = nextMove(picker); m; m = nextMove(picker)) {
        const int kind = moveKind(m);
        const int to = moveTo(m);
        if (kind >= PromoKnight) continue;  // under-promotions never pay off here

        if (inCheck) {
            if (best >= PruneFloor && (kind == Normal || kind == DoublePush) && !(position.pieces[them][0] & bit(to)) &&
                !seeAtLeastZero(position, m))
                continue;
        } else if (kind == Normal || kind == DoublePush || kind == EnPassant) {
            // Delta pruning: even winning the victim outright cannot lift the score to alpha.
            int victim = kind == EnPassant ? NoPiece : pieceTypeOn(position, them, to);
            int margin = victim == Pawn ? 80 : 140;
            if (alpha > eval + margin + phasePieceValues[phaseRow][victim] &&
                !(kind == EnPassant ? givesCheck(position, m) != 0 : givesCheckNormal(position, checks, m)))
                continue;
        }

        // Deep down only recaptures; a king in check keeps every escape, or a way out would read as mate.
        if (depth < -16 && !inCheck && to != lastTo) continue;

        if (!makeLegalMove(position, child, m)) continue;
        movesSearched++;

        int v;
        if (!child.capturedPiece && isRepetition(child)) {
            v = drawValue(ply);
            if (v <= best) continue;
            clearLine(scratch);
        } else {
            if (quietFilter && !(child.capturedPiece || kind == EnPassant || kind == PromoQueen || child.inCheck))
                continue;
            v = -quiesce(child, -beta, -alpha, depth - 2, ply + 1, scratch);
            if (stopSearch) return 0;
            if (v <= best) continue;
        }
        if (v > alpha) {
            setSingleMove(line, m);
            alpha = v;
        }
        best = v;
        if (v >= beta) break;
    }

    if (stopSearch) return 0;
    if (movesSearched == 0) best = ply - MateScore;
    if (zeroWindow) {
        int storedDepth = depth == 0 ? 0 : -2;
        if (best >= beta)
            ttStore(position.key, storedDepth, scoreToTable(best, ply), BoundLower, line.moves[0]);
        else
            ttStore(position.key, storedDepth, scoreToTable(best, ply), BoundUpper, 0);
    }
    return best;
}
