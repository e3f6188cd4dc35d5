// Root search: one iteration over the ordered root move list, reporting the move searched and each new best line.
#include "search/rootsearch.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "search/driver.h"
#include "search/pvsearch.h"
#include "search/zerowindow.h"
#include "shell/options.h"
#include "shell/timeman.h"
#include "shell/uci.h"

// Runs one iteration over the legal root moves and keeps what links iterations: the ordered list
// with each move's node count. The iteration where depth / 2 is 1 must come first, since it builds
// the list that deeper ones reuse. The first move searched gets a full window from pvSearch; later
// ones must beat alpha in a zero-window search to earn one. The best move then goes to the front
// for the next iteration. List, child position and word buffers are single shared objects, so two
// root searches cannot overlap.
RootMoveList rootMoveList;
// Overwritten by each makeMove in this file, so nothing may rely on it once the next move is
// tried.
Position rootChild;

namespace {

constexpr int SearchMovesTextSize = 8192;
constexpr int MoveKeyPenalty = 500;   // a move that loses material by exchange is tried late
constexpr double ShowMoveDelay = 0.25;  // seconds before the currently searched move is reported

// The search-moves text is split in place, so it is copied first; static, since searches never allocate.
char searchMovesCopy[SearchMovesTextSize];
// The words point into searchMovesCopy and stay valid only until the next root search refills it.
char* searchMoveWords[MaxWords];

// The phase-blended material and placement of p, in centipawns from the view of colour c.
int materialView(const Position& p, int c) {
    int phase = p.phase < 96 ? p.phase : 96;
    // Phase 96 uses the opening value alone and phase 0 the endgame value alone. At phase 48, an
    // opening value of 1000 and an endgame value of 500 give (24000 + 48000) / 960 = 75.
    int blended = ((96 - phase) * pairEndgame(p.psqt) + phase * pairOpening(p.psqt)) / 960;
    return c == White ? blended : -blended;
}

// Each legal move is keyed by the mover's material and placement after it is made, so captures
// tend to rise. A losing exchange drops the key by 500, for example from 300 to -200, which places
// it behind ordinary quiet moves.
void buildRootList(Position& root) {
    Move moves[MaxMoves];
    int count = generateAll(root, moves);
    const int side = sideToMove(root);
    rootMoveList.count = 0;
    for (int i = 0; i < count && rootMoveList.count < MaxRootMoves; i++) {
        if (!makeMove(root, rootChild, moves[i])) continue;
        // Generated moves may leave the own king attacked; those are left out here.
        if (kingAttacked(rootChild, side)) continue;
        int key = materialView(rootChild, side);
        if (!seeAtLeastZero(root, moves[i])) key -= MoveKeyPenalty;
        rootMoveList.entries[rootMoveList.count++] = RootMove{moves[i], key, 0};
    }
    // Exchange sort, highest key first: equal keys keep no promised order, but the result is reproducible.
    for (int i = 0; i + 1 < rootMoveList.count; i++)
        for (int j = i + 1; j < rootMoveList.count; j++)
            if (rootMoveList.entries[j].key > rootMoveList.entries[i].key) {
                RootMove t = rootMoveList.entries[i];
                rootMoveList.entries[i] = rootMoveList.entries[j];
                rootMoveList.entries[j] = t;
            }
    // Counting restarts with the list, so the reported totals run across all iterations that share
    // it.
    nodeCount = 0;
}

bool allowedBySearchMoves(Move m, char** words, int wordCount) {
    if (wordCount == 0) return true;
    // Room for two squares, a promotion letter and the terminator, as in e7e8q.
    char text[6];
    moveToText(m, text);
    for (int i = 0; i < wordCount; i++)
        if (strcmp(words[i], text) == 0) return true;
    return false;
}

void printNewBest(int depth, int score, const PvLine& line) {
    // A search younger than the clock's resolution must not divide by zero; the time still reads 0.
    double elapsed = clockSeconds(clockSelect) - searchStart;
    if (elapsed < 0.0001) elapsed = 0.0001;
    // Six characters per slot hold a move of up to five and its separator, plus one for the
    // terminator.
    static char lineText[PvSlots * 6 + 1];
    pvToText(line.moves, lineText);
    printInfoLine(depth / 2, elapsed, score, lineText);
}

// Moves the entry holding m to the front, keeping the order of the others.
void moveToFront(Move m) {
    // With A B C D, moving C gives C A B D. A move that is not in the list changes nothing.
    for (int i = 0; i < rootMoveList.count; i++) {
        if (rootMoveList.entries[i].move != m) continue;
        RootMove found = rootMoveList.entries[i];
        for (int j = i; j > 0; j--) rootMoveList.entries[j] = rootMoveList.entries[j - 1];
        rootMoveList.entries[0] = found;
        return;
    }
}

}  // namespace

// Converts the distance in plies into full moves, negative when the side to move is mated.
// MateScore - 3 gives 3 / 2 + 1, so mate 2; -MateScore + 4 gives -(3 / 2) - 1, so mate -2.
void scoreToText(int score, char out[ScoreTextSize]) {
    if (score > MateThreshold)
        snprintf(out, ScoreTextSize, "mate %d", (MateScore - score) / 2 + 1);
    else if (score < -MateThreshold)
        snprintf(out, ScoreTextSize, "mate %d", -((MateScore - 1 + score) / 2) - 1);
    else
        snprintf(out, ScoreTextSize, "cp %d", score);
}

// elapsed must be above zero because the node rate divides by it. The pieces form one output line,
// and the flush sends it at once even when stdout is buffered.
void printInfoLine(int plies, double elapsed, int score, const char* lineText) {
    char scoreText[ScoreTextSize];
    scoreToText(score, scoreText);
    printf("info depth %d ", plies);
    printf("time %d ", int(1000 * elapsed));
    printf("nodes %" PRIu64 " ", nodeCount);
    printf("score %s ", scoreText);
    printf("nps %" PRIu64 " ", uint64_t(double(nodeCount) / elapsed));
    printf("pv %s\n", lineText);
    fflush(stdout);
}

// bestNodes and otherNodes are added to, not set, so the caller provides their starting values. A
// stopped iteration returns 0 and leaves both sums and the move order unchanged, though line may
// already hold an improvement.
int rootSearch(Position& root, int depth, int alpha, int beta, PvLine& line, const char* searchMoves,
               uint64_t& bestNodes, uint64_t& otherNodes) {
    if (stopSearch) return 0;
    root.pvPly = 0;
    root.horizonExtensions = 0;
    root.extensionCarry = 0;

    snprintf(searchMovesCopy, sizeof searchMovesCopy, "%s", searchMoves ? searchMoves : "");
    const int wordCount = tokenizeLine(searchMovesCopy, searchMoveWords);

    // Decided once per iteration, so an iteration that starts before the delay is over reports no
    // current moves even if it runs long.
    const bool showCurrentMove =
        depth / 2 >= 6 && clockSeconds(clockSelect) - searchStart > ShowMoveDelay;

    if (pollNode()) return 0;
    clearLine(line);

    if (depth / 2 == 1) buildRootList(root);

    const int side = sideToMove(root);
    const bool rootInCheck = kingAttacked(root, side) != 0;
    const Bitboard passerSquares = enemyCampMask(root);
    const bool singleLine = activeLineCount() <= 1;

    int best = NoScore;
    int movesSearched = 0;
    // A nonzero value switches off the reduction below for all later moves of this iteration.
    int noReduction = 0;  // carried from move to move on purpose
    PvLine childLine;

    for (int i = 0; i < rootMoveList.count; i++) {
        if (stopSearch) return 0;
        RootMove& entry = rootMoveList.entries[i];
        const Move m = entry.move;
        if (!makeMove(root, rootChild, m)) continue;
        const uint64_t nodesBefore = nodeCount;

        if (!allowedBySearchMoves(m, searchMoveWords, wordCount)) continue;
        if (kingAttacked(rootChild, side)) continue;
        const bool givesCheck = kingAttacked(rootChild, side ^ 1) != 0;
        // The searches below read this flag to choose between evasions and normal moves, so it
        // must be set before they run.
        rootChild.inCheck = givesCheck ? 1 : 0;
        movesSearched++;

        if (showCurrentMove && singleLine && !selfTestMode) {
            char text[6];
            moveToText(m, text);
            printf("info currmove %s currmovenumber %d\n", text, movesSearched);
            fflush(stdout);
        }

        const int kind = moveKind(m);
        const bool captured = rootChild.capturedPiece != 0;
        int extension = givesCheck ? 4 : 0;
        // Extensions add up before applyExtension sees them: a checking pawn move into the camp
        // asks for 8, a checking good capture for 6.
        if (rootChild.movedPiece == Pawn && (passerSquares & bit(moveTo(m)))) {
            extension += 4;
            noReduction += 1;
        } else if (kind == Normal && captured && !rootInCheck && seeAtLeastZero(root, m)) {
            extension += 2;
            noReduction = 1;
        }
        if (rootInCheck) noReduction += 1;
        if (givesCheck) noReduction += 1;
        const int added = applyExtension(rootChild, extension);

        int v;
        if (movesSearched == 1) {
            v = -pvSearch(rootChild, -beta, -alpha, depth + added - 2, 1, childLine);
        } else {
            const bool quiet = !captured && kind != EnPassant && kind < PromoQueen && !givesCheck && !rootInCheck;
            // The reduced search is one ply shallower than an unextended one: at depth 12 it runs
            // at 8 instead of 10. A move that fails low here is finished for this iteration.
            if (noReduction == 0 && useLmr && movesSearched >= 3 && depth >= 8 && quiet && best >= PruneFloor) {
                v = -zeroWindowSearch(rootChild, -alpha, depth - 4, 1, childLine, 0, 0);
                if (stopSearch) return 0;
                if (v <= alpha) {
                    noReduction = 0;
                    continue;
                }
            }
            v = -zeroWindowSearch(rootChild, -alpha, depth + added - 2, 1, childLine, 0, 0);
            if (stopSearch) return 0;
            // The zero-window result only shows that the move beats alpha; the full window gives
            // its score and line.
            if (v > alpha) v = -pvSearch(rootChild, -beta, -alpha, depth + added - 2, 1, childLine);
        }
        entry.nodes = nodeCount - nodesBefore;
        // A stopped search yields 0, which could pass for a new best over a negative score.
        if (stopSearch) return 0;

        if (v > best) {
            // Unlike in pvSearch, the line follows every new best, even one below alpha, so the
            // root has a move to offer after a fail-low.
            prependMove(line, m, childLine);
            if (depth / 2 > 4 && !selfTestMode && singleLine) printNewBest(depth, v, line);
            best = v;
            if (v >= beta) break;
            if (v > alpha) alpha = v;
        }
    }

    if (stopSearch) return 0;
    // The next iteration searches this move first with the full window, which gives the others a
    // strong alpha to beat.
    if (line.moves[0]) moveToFront(line.moves[0]);
    if (movesSearched == 0) best = rootInCheck ? -MateScore : 0;
    // Relies on the reordering above: entry 0 is now the best move, so its nodes go to bestNodes.
    for (int i = 0; i < rootMoveList.count; i++) {
        if (i == 0)
            bestNodes += rootMoveList.entries[i].nodes;
        else
            otherNodes += rootMoveList.entries[i].nodes;
    }
    return best;
}
