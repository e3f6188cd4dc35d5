// Principal-variation search: full-window nodes that may lie on the principal variation.
#include "search/pvsearch.h"

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/see.h"
#include "search/quiesce.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "search/zerowindow.h"
#include "shell/options.h"

// Scores a node with an open window by recursion, hands positions at the horizon to quiesce, and
// tries later moves with zeroWindowSearch before giving them a full window. Control runs from the
// early exits through the horizon test and the choice of a hash move into the move loop, then to
// the history and table updates. Each call keeps its child, picker and scratch line in its own
// SearchStack, while killers, history and transposition table are shared by the whole search. Once
// stopSearch is set, the returned 0 is no score, so callers must test the flag before using it.
int pvSearch(Position& position, int alpha, int beta, int depth, int ply, PvLine& line) {
    if (stopSearch) return 0;
    // Every early return below must leave an empty line: the caller appends it to its own move.
    clearLine(line);
    // Extension chains (checks with single replies) could otherwise outrun the per-ply tables.
    if (ply >= MaxSearchPly) return quiesce(position, alpha, beta, 0, ply, line);
    position.pvPly = uint8_t(ply);
    if (pollNode()) return 0;
    if (drawnByMaterial(position, ply)) return drawValue(ply);

    const Move killer1 = killerTable.killer1[ply];
    const Move killer2 = killerTable.killer2[ply];
    const int us = sideToMove(position);
    const int them = us ^ 1;
    const bool inCheck = position.inCheck != 0;

    // Horizon: a position close to the window or under threat gets one more ply, once per path.
    if (depth < 2) {
        // The mark set below stops a second extension, and a negative depth goes straight to
        // quiesce. That leaves depth 0 or 1, which the extension raises to 2 or 3, so the repeated
        // call gets past the horizon test.
        if (depth < 0 || position.horizonExtensions) return quiesce(position, alpha, beta, 0, ply, line);
        int e = evaluate(position) + (position.capturedPiece ? 5 : 0);
        bool extend;
        // The order of the tests matters. With alpha 50 and beta 100, an e of 20 extends although
        // it lies below alpha, because it is within 99 of beta; an e of 0 does not.
        if (beta - 99 <= e && e < beta)
            extend = true;
        else if (e < alpha || e > beta + 99)
            extend = false;
        else if (position.pieces[them][Pawn] & prePromotionRank[them])
            extend = true;
        else
            extend = threatMinimum(position, 0) != 0;
        if (!extend) return quiesce(position, alpha, beta, 0, ply, line);
        position.horizonExtensions++;
        return pvSearch(position, alpha, beta, depth + 2, ply, line);
    }

    // The table orders moves here but never ends a PV node.
    Move tableMove = 0;
    // Stays 0 without a usable entry. An entry up to 6 half-plies shallower than this node still
    // supplies both score and move.
    int hashScore = 0;
    if (const TTEntry* entry = ttLookup(position.key)) {
        if (entry->depth >= depth - 6) {
            hashScore = scoreFromTable(entry->score, ply);
            tableMove = entry->move;
        }
    }

    SearchStack ss;
    ss.quiets.count = 0;
    ss.hashMove = tableMove;
    // Without a table move, a deep node first searches itself 4 half-plies shallower and takes the
    // first move of that line, or 0 if nothing beat alpha. Depth 14 runs at 10, which may run at
    // 6, where the chain ends. tableMove stays 0, so a move found this way does not get the
    // singular test below.
    if (!tableMove && depth > 9) {
        int v = pvSearch(position, alpha, beta, depth - 4, ply, ss.scratchLine);
        // A stopped call can return before clearing its line, so scratchLine must not be read
        // until the flag is checked.
        if (stopSearch) return 0;
        ss.hashMove = ss.scratchLine.moves[0];
        hashScore = v;
    }
    ss.hashScore = hashScore;

    if (inCheck)
        initPicker(ss.picker, position, PickEvasions, ss.hashMove, 0, 0);
    else
        initPicker(ss.picker, position, PickAll, ss.hashMove, killer1, killer2);
    // Replies are counted only in check and from depth 6 up; the 10 used otherwise keeps the
    // single-reply cases below from matching.
    ss.replies = (inCheck && depth / 2 >= 3) ? countReplies(position) : 10;
    ss.best = NoScore;
    ss.movesSearched = 0;
    const int singularBound = hashScore - depth / 2;
    // alpha rises in the loop, but the bound type stored at the end depends on the value the
    // caller passed.
    const int calledAlpha = alpha;
    int credited = -1;
    const Bitboard underPromotionSquares = underPromotionTargets(position);
    const Bitboard campMask = enemyCampMask(position);
    Position& child = ss.child;

    for (Move m = nextMove(ss.picker); m; m = nextMove(ss.picker)) {
        const int kind = moveKind(m);
        const int from = moveFrom(m);
        const int to = moveTo(m);

        if (kind >= PromoKnight && !(underPromotionSquares & bit(to))) continue;
        // At depths 2 to 5 a losing exchange is dropped only after a legal move has been counted,
        // so this pruning cannot make the node look like mate or stalemate.
        if (ss.movesSearched >= 1 && !inCheck && depth / 2 <= 2 && kind == Normal && !seeAtLeastZero(position, m))
            continue;

        if (!makeLegalMove(position, child, m)) continue;
        const bool givesCheckNow = child.inCheck != 0;
        ss.movesSearched++;

        const bool tactical = isTactical(child, m);
        const bool quiet = !tactical && !inCheck;
        int quietIndex = -1;
        int v;

        if (isRepetition(child)) {
            v = drawValue(ply);
            // Without this, prependMove would join the tail of an earlier move's line to the
            // repeating move.
            clearLine(ss.scratchLine);
        } else {
            if (quiet && ss.quiets.count < QuietListSize) {
                // Read before the append, so it is the index the new entry takes.
                quietIndex = ss.quiets.count;
                addQuietMove(ss.quiets, int(child.movedPiece), from, to);
            }

            int e = 0;
            bool noReduction = false;
            if (inCheck) {
                e = ss.replies == 1 ? 2 : 0;
                noReduction = true;
            }
            bool goodCheck = false;
            // A check replaces the value set above instead of adding to it. One that passes the
            // exchange test skips the pawn, capture and singular tests, as it already reaches the
            // cap of 4.
            if (givesCheckNow) {
                const bool singleReply = inCheck && ss.replies == 1;
                if (seeAtLeastZero(position, m)) {
                    e = singleReply ? 6 : 4;
                    goodCheck = true;
                } else {
                    e = singleReply ? 4 : 2;
                }
                noReduction = true;
            }
            if (!goodCheck) {
                if (child.movedPiece == Pawn && (campMask & bit(to))) {
                    e += 2;
                    noReduction = true;
                }
                if (tactical && (kind == Normal || kind == DoublePush) && !inCheck && seeAtLeastZero(position, m)) {
                    e += 2;
                    noReduction = true;
                }
                // Searches this same position against a bound below the hash score and extends the
                // table move if the result falls short. At depth 20 with a hash score of 50 the
                // bound is 40 and the side search runs at depth 10, so 39 extends and 40 does not.
                if (e <= 3 && m == tableMove && depth > 15) {
                    int sv = zeroWindowSearch(position, singularBound, depth - 10, ply, ss.scratchLine, m, 1);
                    if (stopSearch) return 0;
                    if (sv < singularBound) e += 2;
                }
            }
            // A bad check from a single reply (4) that is also a pawn advance into the camp (2) is
            // cut from 6 to 4. The piece capture rule comes after the cap so that its 8 survives.
            if (e > 4) e = 4;
            if (child.phase == 0 && child.capturedPiece >= Knight && child.capturedPiece <= Queen) e = 8;
            const int newDepth = depth + applyExtension(child, e);

            // Only the reduction of a later move at new depth 8 or more asks whether the moving piece stood
            // en prise; elsewhere the exchange is not worked out.
            const bool enPrise = quiet && ss.movesSearched != 1 && newDepth > 7 &&
                                 !seeAtLeastZero(position, makeMoveCode(from, from));
            if (newDepth <= 9 && enPrise) noReduction = true;

            if (ss.movesSearched == 1) {
                v = -pvSearch(child, -beta, -alpha, newDepth - 2, ply + 1, ss.scratchLine);
                if (stopSearch) return 0;
            } else {
                const bool rescued = depth > 5 && depth <= 15 && quiet && !givesCheckNow && child.movedPiece != King &&
                                     enPrise && seeAtLeastZero(position, m);
                if (!noReduction && !rescued && useLmr && m != killer1 && m != killer2 && newDepth > 7 && quiet &&
                    !givesCheckNow && !child.capturedPiece && ss.best >= PruneFloor) {
                    int n = ss.movesSearched < ReductionMoves ? ss.movesSearched : ReductionMoves - 1;
                    int r = pvReductions[newDepth < ReductionDepths ? newDepth : ReductionDepths - 1][n];
                    if (r >= 2 && (newDepth >= 10 || !lastMoveThreat(child))) {
                        int reducedDepth = newDepth - 2 - r;
                        // newDepth 8 with r 3 gives 3, which becomes 0; newDepth 12 with r 3 gives
                        // 7 and stays.
                        if (reducedDepth == 2 || reducedDepth == 3) reducedDepth = 0;
                        v = -zeroWindowSearch(child, -alpha, reducedDepth, ply + 1, ss.scratchLine, 0, 0);
                        if (stopSearch) return 0;
                        // A reduced search that fails low settles the move and leaves ss.best
                        // alone, yet the move still counts as tried in the history.
                        if (v <= alpha) continue;
                    }
                }
                v = -zeroWindowSearch(child, -alpha, newDepth - 2, ply + 1, ss.scratchLine, 0, 0);
                if (stopSearch) return 0;
                // Re-searches reuse the child as the scout left it, horizon mark included.
                if (v > alpha) {
                    v = -pvSearch(child, -beta, -alpha, newDepth - 2, ply + 1, ss.scratchLine);
                    if (stopSearch) return 0;
                }
            }
        }

        if (v <= ss.best) continue;
        // A repeating move has no place in the quiet list and leaves the credit where it was.
        if (quiet && quietIndex >= 0) credited = quietIndex;
        // Only a score above alpha changes the line, while ss.best also follows scores below it,
        // so a node that fails low returns its bound with an empty line.
        if (v > alpha) {
            prependMove(line, m, ss.scratchLine);
            alpha = v;
        }
        ss.best = v;
        if (v >= beta) {
            if (quiet) updateKillers(killerTable, ply, m);
            break;
        }
    }

    if (stopSearch) return 0;
    // Adding ply makes a later mate less bad for the mated side: being mated at ply 6 scores 2
    // more than at ply 4.
    if (ss.movesSearched == 0) ss.best = inCheck ? ply - MateScore : 0;
    // The credit goes to the last quiet move that raised ss.best, even if a tactical move overtook
    // it or alpha was never beaten. At depth 12 it gains 6 in good and tried, the other quiet
    // moves 6 in tried only.
    if (credited >= 0) updateHistory(historyTable, us, ss.quiets, credited, depth);
    // A fail-low stores no move because none was proven best; in the other two cases some move
    // beat alpha, so line.moves[0] is set.
    if (ss.best <= calledAlpha)
        ttStore(position.key, depth, scoreToTable(ss.best, ply), BoundUpper, 0);
    else if (ss.best >= beta)
        ttStore(position.key, depth, scoreToTable(ss.best, ply), BoundLower, line.moves[0]);
    else
        ttStore(position.key, depth, scoreToTable(ss.best, ply), BoundExact, line.moves[0]);
    return ss.best;
}
