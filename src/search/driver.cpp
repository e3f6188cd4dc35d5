// The iterative-deepening search driver: "info" lines, deadlines and "bestmove".
#include "search/driver.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <thread>

#include "board/fen.h"
#include "book/book.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/generate.h"
#include "search/common.h"
#include "search/history.h"
#include "search/reductions.h"
#include "search/rootsearch.h"
#include "search/ttable.h"
#include "shell/limits.h"
#include "shell/log.h"
#include "shell/options.h"
#include "shell/timeman.h"
#include "shell/uci.h"

// While this is 1, pollNodeSlow returns before it reads input or the clock, so the poll cannot cut
// depth 1 short and later depths have a finished line to fall back on.
int firstIteration = 1;
int firstSearch = 1;
double searchStart = 0;
// A reading of the clock that clockSelect picks, not a span: pollNodeSlow compares it directly
// with the same clock.
double hardDeadline = 0;
int selfTestMode = 0;
IterationRecord iterationRecords[SelfTestIterations + 1];

namespace {

constexpr int RootListSize = 8192;     // as much as a "searchmoves" list can hold
// Six characters per slot hold a five-letter move such as e7e8q and a blank; with the terminator
// that makes 64 * 6 + 1 = 385.
constexpr int LineTextSize = PvSlots * 6 + 1;
constexpr int MinAspirationWidth = 16;
constexpr double WidenFactor = 1.5;

struct MultiPvLine {
    int score;
    int time;  // milliseconds since searchStart
    uint64_t nodes;
    PvLine line;
};

// Per-search state in static storage: a search never allocates.
int iterScore[MaxIterations + 1];
Move iterMove[MaxIterations + 1];
MultiPvLine lines[MaxPvLines + 1];
PvLine pv;
char rootList[RootListSize];
char savedRootList[RootListSize];
char ponderText[6];
char lineText[LineTextSize];


double now() { return clockSeconds(clockSelect); }

// Clamped at 0, so a clock that steps back cannot produce negative line times.
double sinceStart() {
    double elapsed = now() - searchStart;
    return elapsed > 0 ? elapsed : 0;
}

// Appends word and one blank when both fit.
void appendWord(char* list, const char* word) {
    size_t used = strlen(list), length = strlen(word);
    // The 2 covers the blank and the terminator: with 8186 characters used, a four-letter move
    // just fits (8192). A word that does not fit is dropped whole.
    if (used + length + 2 > RootListSize) return;
    memcpy(list + used, word, length);
    list[used + length] = ' ';
    list[used + length + 1] = '\0';
}

// Tries each generated move on a scratch copy and keeps those that leave the mover's king
// unattacked. The side is read from the root because the test concerns the player who just moved.
void buildLegalMoveText(const Position& root, char* out) {
    static Position scratch;
    Move moves[MaxMoves];
    int count = generateAll(root, moves);
    const int side = sideToMove(root);
    out[0] = '\0';
    for (int i = 0; i < count; i++) {
        if (!makeMove(root, scratch, moves[i]) || kingAttacked(scratch, side)) continue;
        char text[6];
        moveToText(moves[i], text);
        appendWord(out, text);
    }
}

// Removes the first word equal to word from list; the others keep their order, each followed by a blank.
void removeWord(char* list, const char* word) {
    const size_t length = strlen(word);
    char* p = list;
    while (*p) {
        while (*p == ' ') p++;
        char* start = p;
        while (*p && *p != ' ') p++;
        // Lengths are compared first, so "e7e8" does not remove "e7e8q".
        if (size_t(p - start) == length && strncmp(start, word, length) == 0) {
            if (*p == ' ') p++;
            // The regions overlap, hence memmove; the extra 1 carries the terminator along.
            // Removing d2d4 from "e2e4 d2d4 g1f3 " leaves "e2e4 g1f3 ".
            memmove(start, p, strlen(p) + 1);
            return;
        }
    }
}

bool hasWord(const char* list) {
    for (; *list; list++)
        if (*list != ' ') return true;
    return false;
}

int maxInt(int a, int b) { return a > b ? a : b; }
int minInt(int a, int b) { return a < b ? a : b; }
int absInt(int a) { return a < 0 ? -a : a; }

void clockSleepOneMillisecond() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

}  // namespace

int activeLineCount() {
    if (multiPV < 1) return 1;
    return multiPV > MaxPvLines ? MaxPvLines : multiPV;
}

// Resets the per-search state, then searches one depth after another until a stop, a deadline, a
// mate score or the last depth. Each depth runs rootSearch once per requested line, taking the
// moves already found out of the list; the sorted lines supply bestMoveText and ponderText. The
// score is returned, and outside self-test the answer is printed as well.
int think(Position* root, double seconds, int maxDepth, const char* rootMoves) {
    if (selfTestMode) deterministic = 1;

    firstIteration = 1;
    int softTimeout = 0;
    fillFutilityMargins();
    clearKillers(killerTable);
    stopSearch = 0;
    nodeCount = 0;
    memset(iterationRecords, 0, sizeof iterationRecords);

    // savedRootList stays whole for the entire search; rootList is the working copy that
    // removeWord shortens at each depth.
    if (rootMoves == nullptr || rootMoves[0] == '\0') {
        buildLegalMoveText(*root, savedRootList);
    } else {
        snprintf(savedRootList, sizeof savedRootList, "%s", rootMoves);
    }

    // Has to come before the hash block below, which sets firstSearch to 0.
    if (firstSearch || deterministic) {
        clearHistory(historyTable);
        initSearchTables();
    }
    fillThreatMargins();
    refreshIncremental(*root);
    // makeLegalMove sets this flag for children only, and it reads the parent's flag to choose its
    // legality test, so the root needs its own value before any move is made.
    root->inCheck = uint32_t(kingAttacked(*root, sideToMove(*root)));

    if (hashMegabytes != 0) {
        if (firstSearch || deterministic) {
            ttClear();
            firstSearch = 0;
        }
        ttNewSearch();
    }

    // Tables hold iterations 1..99 only, whatever depth was asked for.
    const int lastDepth = maxDepth < 1 ? 1 : maxDepth > MaxIterations ? MaxIterations : maxDepth;
    const int lineCount = activeLineCount();

    searchStart = now();
    // The factor scales the allotted time: 200 percent of 3 seconds allows 6, unless
    // hardLimitSeconds is lower. The poll enforces this limit inside the tree, while the soft
    // deadline is checked between depths.
    double hardSpan = searchTimeFactorPercent * 0.01 * seconds;
    if (hardSpan > hardLimitSeconds) hardSpan = hardLimitSeconds;
    hardDeadline = searchStart + hardSpan;
    double softDeadline = maxDepth > 0 ? searchStart + 0.75 * seconds : hardDeadline;

    printBoard(*root);
    logPrintf("DEPTH      TIME         NODES      KNPS    SCORE   PRINCIPAL VARIATION\n");
    logPrintf("-----  --------  ------------  --------  -------   "
              "-------------------------------------------------\n");

    ponderText[0] = '\0';
    double stability = 0.5;
    int score = 0;
    int finishedLines = 0;  // line slots the last finished iteration filled

    for (int d = 1;; d++) {
        uint64_t bestNodes = 0, otherNodes = 0;

        // A book move skips the search altogether, but control still reaches the ponder wait and
        // the bestmove output below.
        if (d == 1) {
            Move bookMove = probeBook(*root);
            if (bookMove) {
                setSingleMove(pv, bookMove);
                score = 0;
                moveToText(bookMove, bestMoveText);
                break;
            }
        } else {
            firstIteration = 0;
        }

        if (!selfTestMode) {
            printf("info depth %d\n", d);
            fflush(stdout);
        }

        memcpy(rootList, savedRootList, sizeof rootList);
        int k = 0;
        while (k < lineCount) {
            int alpha = -FullWindow, beta = FullWindow;
            // The window needs the scores of three earlier depths. With several lines, iterScore
            // holds the last line searched, which is no guide for the first, so the full window
            // stays.
            if (d > 4 && lineCount <= 1) {
                // The half-width is the mean of the last two score changes, at least 16. Scores of
                // 40, 50 and 30 give (20 + 10) / 2 = 15, raised to 16, so the window is 14 to 46.
                int w = maxInt(MinAspirationWidth,
                               (absInt(iterScore[d - 1] - iterScore[d - 2]) + absInt(iterScore[d - 2] - iterScore[d - 3])) / 2);
                alpha = maxInt(iterScore[d - 1] - w, -FullWindow);
                beta = minInt(iterScore[d - 1] + w, FullWindow);
            }

            int r = rootSearch(*root, 2 * d, alpha, beta, pv, rootList, bestNodes, otherNodes);
            iterScore[d] = r;
            iterMove[d] = pv.moves[0];

            // Fail high: the window moves up and grows by half. From 14 to 46 with r = 46, the
            // next one is 45 to 93. Starting one below r keeps a true score of r inside the open
            // bounds.
            if (!stopSearch && r >= beta) {
                for (;;) {
                    int a2 = maxInt(r - 1, -FullWindow);
                    int b2 = minInt(int((beta - alpha) * WidenFactor + (r - 1)), FullWindow);
                    r = rootSearch(*root, 2 * d, a2, b2, pv, rootList, bestNodes, otherNodes);
                    if (stopSearch) break;
                    iterScore[d] = r;
                    iterMove[d] = pv.moves[0];
                    if (a2 < r && r < b2) break;
                    // The repeat search contradicts the earlier fail high, so the full window
                    // settles the score instead of more shifting.
                    if (r <= a2) {
                        r = rootSearch(*root, 2 * d, -FullWindow, FullWindow, pv, rootList, bestNodes, otherNodes);
                        break;
                    }
                    alpha = a2;
                    beta = b2;
                }
            } else if (!stopSearch && r <= alpha) {
                // The mirror case: from 14 to 46 with r = 10, the next window is -37 to 11. A
                // result at or above the new top contradicts the fail low and also leads to the
                // full window.
                for (;;) {
                    int a2 = maxInt(int((r + 1) - WidenFactor * (beta - alpha)), -FullWindow);
                    int b2 = minInt(r + 1, FullWindow);
                    r = rootSearch(*root, 2 * d, a2, b2, pv, rootList, bestNodes, otherNodes);
                    if (stopSearch) break;
                    iterScore[d] = r;
                    if (a2 < r && r < b2) break;
                    if (r >= b2) {
                        r = rootSearch(*root, 2 * d, -FullWindow, FullWindow, pv, rootList, bestNodes, otherNodes);
                        break;
                    }
                    alpha = a2;
                    beta = b2;
                }
            }
            iterScore[d] = r;
            iterMove[d] = pv.moves[0];

            // Share of the effort spent on the best move, smoothed over the lines searched.
            otherNodes += 1;
            // The 1 added above keeps the divisor above zero. With 900 nodes on the best move and
            // 100 on the rest, 0.5 becomes 0.375 + 0.225 = 0.6.
            stability = 0.75 * stability + 0.25 * double(bestNodes) / double(bestNodes + otherNodes);

            if (d > 4 && !stopSearch) {
                if (pv.moves[0] == iterMove[d - 1]) {
                    // The steadier the best move, the earlier the stop: stability 0.9 gives 30
                    // percent of the time, and anything below 0.7 reaches the cap of 80.
                    double percent = (102 - 100 * stability) * 2.5;
                    if (percent > 80) percent = 80;
                    softDeadline = searchStart + percent * seconds / 100;
                } else {
                    // A changed best move buys extra time, and the lowered stability also
                    // lengthens the following depths. The hard deadline still applies.
                    softDeadline = searchStart + 1.2 * seconds;
                    stability = 0.9 * stability;
                }
            }

            // After a stop the result is incomplete, so the slot keeps its line from the last
            // finished depth and just its time and node count are renewed.
            if (!stopSearch) {
                lines[k].score = r;
                lines[k].line = pv;
            } else if (k >= finishedLines) {
                break;  // the slot still holds a line of an earlier search, maybe of another position
            }
            lines[k].time = int(1000 * sinceStart());
            lines[k].nodes = nodeCount;
            k++;

            // A line without a move (nothing legal among the words) leaves nothing to exclude.
            if (stopSearch || pv.moves[0] == 0) break;
            char text[6];
            moveToText(pv.moves[0], text);
            removeWord(rootList, text);
            if (!hasWord(rootList) || d == 1) break;
        }

        // Set before sorting and only for a complete depth, since a stopped one may use fewer
        // slots.
        if (!stopSearch) finishedLines = k;
        // Sorted by falling score, because slot 0 supplies the best move and a later line can
        // outscore an earlier one.
        for (int i = 0; i < k; i++)
            for (int j = i + 1; j < k; j++)
                if (lines[j].score > lines[i].score) {
                    MultiPvLine t = lines[i];
                    lines[i] = lines[j];
                    lines[j] = t;
                }

        if (lineCount > 1) {
            for (int i = 0; i < k; i++) {
                pvToText(lines[i].line.moves, lineText);
                // The small addend avoids dividing by zero when a line took 0 ms.
                uint64_t nps = uint64_t(double(nodeCount) / (lines[i].time * 0.001 + 0.0001));
                printf("info multipv %d score cp %d depth %d time %d nodes %" PRIu64 " nps %" PRIu64 " pv %s\n",
                       i + 1, lines[i].score, d, lines[i].time, nodeCount, nps, lineText);
                fflush(stdout);
            }
        }

        const PvLine& reported = lines[0].line;
        score = lines[0].score;
        // No legal move: UCI's null move tells the front end there is nothing to play.
        if (reported.moves[0])
            moveToText(reported.moves[0], bestMoveText);
        else
            strcpy(bestMoveText, "0000");
        if (reported.moves[0] && reported.moves[1])
            moveToText(reported.moves[1], ponderText);
        else
            ponderText[0] = '\0';

        // Tested after the move texts are written, so an aborted search still has its answer
        // ready.
        if (stopSearch) {
            logPrintf("search aborted\n");
            break;
        }

        double elapsed = now() - searchStart;
        if (elapsed < 0.0001) elapsed = 0.0001;
        pvToText(reported.moves, lineText);
        if (reported.moves[0] == 0) strcpy(bestMoveText, "0000");
        logPrintf("%5d  %8.1f  %12" PRIu64 "  %8.1f  %7.2f   %s\n", d, elapsed, nodeCount,
                  double(nodeCount) * 0.001 / elapsed, score * 0.01, lineText);

        if (selfTestMode) {
            if (d <= SelfTestIterations) iterationRecords[d] = IterationRecord{elapsed, nodeCount, score, reported.moves[0]};
        } else {
            printInfoLine(d, elapsed, score, lineText);
        }

        // Once set, this stays set: time that runs out while pondering ends the search at the
        // first depth to finish after pondering stops.
        if (!softTimeout && now() > softDeadline) softTimeout = 1;
        if ((softTimeout && !pondering) || absInt(score) > 31799 || d >= lastDepth) break;
    }

    logPrintf("Total move time %8.1f\n", sinceStart());

    // No nodes are being searched here, so the loop must read input itself to notice a stop or the
    // end of pondering. The sleep keeps it from spinning.
    if (maxDepth > 98 || pondering) {
        for (;;) {
            uciStep();
            if (stopSearch || !pondering) break;
            clockSleepOneMillisecond();
        }
    }

    if (selfTestMode) return score;

    if (logFile) {
        double rate = evalProbes ? 100.0 * double(pawnTableHits) / double(evalProbes) : 0.0;
        logPrintf("\nEtable statistics: %12" PRIu64 " hits  %12" PRIu64 " probes   Rate = %8.3f percent\n",
                  pawnTableHits, evalProbes, rate);
    }

    if (ponderText[0]) {
        printf("info nodes %" PRIu64 "\n", nodeCount);
        printf("bestmove %s ponder %s\n", bestMoveText, ponderText);
        logPrintf("info nodes %" PRIu64 "\n", nodeCount);
        logPrintf("bestmove %s ponder %s\n", bestMoveText, ponderText);
    } else {
        logPrintf("bestmove %s\n", bestMoveText);
        printf("info nodes %" PRIu64 "\n", nodeCount);
        printf("bestmove %s\n", bestMoveText);
    }
    // Output to a pipe is usually buffered, so without the flush the front end could wait for a
    // bestmove already printed.
    fflush(stdout);
    return score;
}
