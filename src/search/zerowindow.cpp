// Zero-window (scout) search: is the node worth at least beta? Carries nearly all forward pruning.
#include "search/zerowindow.h"

#include <cstdlib>

#include "board/attacks.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/see.h"
#include "search/quiesce.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "shell/options.h"

// Indexed by depth in half-plies; only the ranges named at their use are read.
static const int staticMarginA[8] = {0, 0, 110, 115, 125, 130, 140, 160};
static const int staticMarginB[6] = {0, 0, 10, 15, 30, 35};
// [expected cut node][depth]: moves searched beyond which quiet late moves are pruned.
static const int lateMoveCount[2][10] = {
    {0, 0, 3, 4, 5, 6, 7, 8, 14, 17},
    {0, 0, 4, 5, 6, 7, 8, 9, 10, 11},
};
static const Bitboard sixthRank[2] = {0x0000ff0000000000ULL, 0x0000000000ff0000ULL};

int zeroWindowSearch(Position& position, int beta, int depth, int ply, PvLine& line, Move excluded, int noNull) {
    if (stopSearch) return 0;
    // Every early return below must leave an empty line: callers reuse theirs from move to move.
    clearLine(line);
    if (pollNode()) return 0;
    if (drawnByMaterial(position, ply)) return drawValue(ply);
    // Extension chains (checks with single replies) could otherwise outrun the per-ply tables.
    if (ply >= MaxSearchPly) return quiesce(position, beta - 1, beta, 0, ply, line);

    const Move killer1 = killerTable.killer1[ply];
    const Move killer2 = killerTable.killer2[ply];
    const bool inCheck = position.inCheck != 0;

    // Horizon: a threatening last move just above beta earns one more ply, once per path.
    if (depth < 2) {
        if (depth >= 0 && position.horizonExtensions == 0 && !excluded && !inCheck && lastMoveThreat(position)) {
            int e = evaluate(position) + (position.capturedPiece ? 5 : 0);
            if (beta <= e && e < beta + 75) {
                position.horizonExtensions = 1;
                return zeroWindowSearch(position, beta, depth + 2, ply, line, 0, noNull);
            }
        }
        return quiesce(position, beta - 1, beta, 0, ply, line);
    }

    // The evaluation is worked out while the table bucket the parent prefetched is still on its way.
    EvalDraft draft;
    if (!inCheck) draftEvaluation(position, draft);

    // Hash probe.
    int hitScore = 0;  // as stored
    int hitBound = 0;  // 0: no hit
    Move hashMove = 0;
    int hashScore = 0;
    if (!excluded) {
        if (const TTEntry* entry = ttLookup(position.key)) {
            hitScore = entry->score;
            hitBound = entry->bound & 15;
            int s = scoreFromTable(hitScore, ply);
            if (entry->depth >= depth) {
                if ((hitBound & BoundLower) && s >= beta) return s;
                if ((hitBound & BoundUpper) && s < beta) return s;
            }
            hashScore = s;
            hashMove = entry->move;
        }
    }

    const int us = sideToMove(position);
    const int them = us ^ 1;
    const int eval = inCheck ? 0 : refinedEval(position, commitEvaluation(position, draft), hitBound, hitScore);

    // A mate bound keeps the null move and the deep razoring probe from answering: their reduced
    // searches can neither prove nor refute a mate. The cheaper static cuts still apply.
    const bool mateBound = std::abs(beta) > MateThreshold;

    if (depth <= 7 && !inCheck && eval < beta - 1250) return eval;

    if (depth >= 4 && !inCheck && eval > 400 && !position.pieces[them][Queen] &&
        !(position.pieces[them][Pawn] & prePromotionRank[them]))
        depth -= 2;

    const int cut = (ply ^ position.pvPly) & 1;

    SearchStack ss;
    ss.quiets.count = 0;

    bool tryNull = true;
    if (eval >= beta - 99 && !hashMove && depth > 9) {
        int v = zeroWindowSearch(position, beta + 5, depth - 8, ply, ss.scratchLine, 0, 1);
        if (stopSearch) return 0;
        hashMove = ss.scratchLine.moves[0];
        hashScore = v;
        if (v < beta + 5) tryNull = false;
    }

    if (tryNull && !noNull && nullMovePruning && !inCheck && !mateBound && eval >= beta + 5) {
        bool nullSearch = false;
        if (depth <= 7 && eval + (cut ? 0 : 70) - staticMarginA[depth] >= beta) return beta;
        if (depth <= 5) {
            int threat = threatMinimum(position, 1);
            if (int(double(eval - staticMarginB[depth]) - threatMargin[threat]) >= beta) return beta;
        } else {
            nullSearch = true;
        }
        const Bitboard own = position.pieces[us][0];
        if (nullSearch && own != (position.pieces[us][King] | position.pieces[us][Pawn])) {
            int reduction;
            if (position.phase <= 23)
                reduction = (depth - 8) / 12 + 2 + (eval - beta > 220 ? 1 : 0);
            else
                reduction = (depth - 8) / 8 + 3 + (eval - beta > 110 ? 1 : 0);
            if (makeMove(position, ss.child, 0)) {
                ttPrefetch(ss.child.key);
                ss.child.inCheck = 0;
                int v = -zeroWindowSearch(ss.child, 1 - beta, depth - 2 * reduction - 2, ply + 1, ss.scratchLine, 0, 1);
                if (stopSearch) return 0;
                if (std::abs(v) <= MateThreshold && v >= beta) return beta;
            }
        }
    }

    if (!inCheck) {
        const bool razorable =
            !hashMove && position.lastMove != 0 && !(position.pieces[us][Pawn] & prePromotionRank[us]);
        if (depth <= 3) {
            if (eval < beta - 120 && razorable) return quiesce(position, beta - 1, beta, 0, ply, ss.scratchLine);
        } else if (depth <= 9 && !mateBound) {
            int r = beta - (120 + 20 * (depth - 2));
            if (eval < r && razorable) {
                int v = quiesce(position, r - 1, r, 0, ply, ss.scratchLine);
                if (stopSearch) return 0;
                if (v < r) return v;
            }
        }
    }

    ss.replies = 10;
    if (inCheck) {
        initPicker(ss.picker, position, PickEvasions, hashMove, 0, 0);
        ss.best = NoScore;
        ss.movesSearched = 0;
        if (depth / 2 > 6) ss.replies = countReplies(position);
    } else if (depth / 2 <= 5 && beta > eval + futilityMargin[depth]) {
        // Futile node: only captures and checks can lift it; standing on eval counts as a move.
        initPicker(ss.picker, position, PickCapturesChecks, hashMove, killer1, killer2);
        ss.best = eval;
        ss.movesSearched = 1;
    } else {
        initPicker(ss.picker, position, PickAll, hashMove, killer1, killer2);
        ss.best = NoScore;
        ss.movesSearched = 0;
    }
    const bool firstMoveFlag = depth >= 6 && depth <= 13;
    const Bitboard underPromotionSquares = underPromotionTargets(position);
    Position& child = ss.child;
    const CheckSquares checks = checkSquares(position);

    for (Move m = nextMove(ss.picker); m; m = nextMove(ss.picker)) {
        if (m == excluded) continue;
        const int kind = moveKind(m);
        const int from = moveFrom(m);
        const int to = moveTo(m);
        const bool isKiller = m == killer1 || m == killer2;

        if (depth <= 7 && !inCheck && !isKiller && ss.movesSearched > lateMoveCount[cut][depth] &&
            (kind == Normal || kind == DoublePush) && !(position.pieces[them][0] & bit(to)) &&
            !(position.pieces[us][Pawn] & sixthRank[us] & bit(from)) && !givesCheckNormal(position, checks, m))
            continue;

        if (kind >= PromoKnight && !(underPromotionSquares & bit(to))) continue;

        if (ss.movesSearched >= 1 && !inCheck && depth / 2 <= 2 && kind == Normal && !seeAtLeastZero(position, m))
            continue;

        if (!makeLegalMove(position, child, m)) continue;
        const bool givesCheckNow = child.inCheck != 0;
        ss.movesSearched++;

        const bool quiet = !isTactical(child, m) && !inCheck;
        int v;

        if (isRepetition(child)) {
            v = drawValue(ply);
        } else {
            if (quiet) {
                addQuietMove(ss.quiets, int(child.movedPiece), from, to);
            }

            int e;
            if (!inCheck) {
                if (givesCheckNow)
                    e = (child.movedPiece == Queen && seeAtLeastZero(position, m)) ? 3 : 2;
                else
                    e = (ss.movesSearched == 1 && firstMoveFlag) ? 2 : 0;
            } else {
                const bool single = ss.replies == 1;
                if (givesCheckNow)
                    e = (single ? 4 : 2) + ((child.movedPiece == Queen && seeAtLeastZero(position, m)) ? 1 : 0);
                else
                    e = single ? 2 : ((ss.movesSearched == 1 && firstMoveFlag) ? 2 : 0);
            }

            if (!excluded && e == 0 && m == hashMove && depth >= 14) {
                int singularBeta = hashScore - 20;
                int sv = zeroWindowSearch(position, singularBeta, depth / 2, ply, ss.scratchLine, m, 0);
                if (stopSearch) return 0;
                if (sv < singularBeta) e = 2;
            }

            if (e > 4) e = 4;
            if (child.phase == 0 && child.capturedPiece >= Knight && child.capturedPiece <= Queen) e = 8;
            const int newDepth = depth + applyExtension(child, e);

            if (newDepth >= 4 && newDepth <= 17 && quiet && !isKiller && ss.best >= PruneFloor &&
                ss.movesSearched >= 7) {
                int k = cut ? newDepth - 6 : newDepth - 4;
                int margin = 20 + (k >= 0 ? (1 << k) : 0) + 2 * newDepth - 3 * ss.movesSearched;
                if (beta > eval + margin && (!seeAtLeastZero(position, m) || !lastMoveThreat(child))) continue;
            }

            if ((depth == 8 || depth == 9) && quiet && !givesCheckNow &&
                ss.movesSearched > lateMoveCount[cut][depth] &&
                !isKiller && m != hashMove && ss.best >= PruneFloor && !lastMoveThreat(child)) {
                v = beta - 1;
            } else {
                bool reduced = false;
                if (newDepth > 7 && useLmr && quiet && !givesCheckNow && ss.best >= PruneFloor && m != hashMove &&
                    !isKiller) {
                    int n = cut ? 2 * ss.movesSearched : ss.movesSearched;
                    if (n >= ReductionMoves) n = ReductionMoves - 1;
                    int r = lateReductions[newDepth < ReductionDepths ? newDepth : ReductionDepths - 1][n];
                    if (r >= 2 && (newDepth >= 10 || !lastMoveThreat(child))) {
                        // Rescue: a piece that stood en prise and moves to a safe square is reduced less.
                        // Only asked here, where the move is already known quiet, not checking and
                        // at new depth 8 or more.
                        const bool rescue = newDepth <= 15 && child.movedPiece != King &&
                                            !seeAtLeastZero(position, makeMoveCode(from, from)) &&
                                            seeAtLeastZero(position, m);
                        int reducedDepth = newDepth - 2 - (rescue ? 2 : r);
                        if (reducedDepth == 2 || reducedDepth == 3) reducedDepth = 0;
                        v = -zeroWindowSearch(child, 1 - beta, reducedDepth, ply + 1, ss.scratchLine, 0, 0);
                        if (stopSearch) return 0;
                        reduced = true;
                        // A horizon mark the reduced search left in the child stays for the re-search.
                        if (v >= beta) reduced = false;
                    }
                }
                if (!reduced) {
                    v = -zeroWindowSearch(child, 1 - beta, newDepth - 2, ply + 1, ss.scratchLine, 0, 0);
                    if (stopSearch) return 0;
                }
            }
        }

        if (v <= ss.best) continue;
        if (v >= beta) {
            setSingleMove(line, m);
            if (quiet) {
                // A repeating move never joined the quiet list: the credit goes to the list's last
                // entry, the quiet move searched before it, if any.
                updateKillers(killerTable, ply, m);
                updateHistory(historyTable, us, ss.quiets, ss.quiets.count - 1, depth);
            }
            if (excluded) return v;
            ttStore(position.key, depth, scoreToTable(v, ply), BoundLower, m);
            return v;
        }
        ss.best = v;
    }

    if (stopSearch) return 0;
    if (ss.movesSearched == 0) ss.best = inCheck ? ply - MateScore : 0;
    if (excluded) return ss.best;
    if (ss.best >= beta)
        ttStore(position.key, depth, scoreToTable(ss.best, ply), BoundLower, line.moves[0]);
    else
        ttStore(position.key, depth, scoreToTable(ss.best, ply), BoundUpper, 0);
    return ss.best;
}
