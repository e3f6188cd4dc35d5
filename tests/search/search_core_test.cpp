// Quiescence, zero-window and PV search with the shared rules: mates, draws, stops, polls and bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/generate.h"
#include "search/common.h"
#include "search/driver.h"
#include "search/history.h"
#include "search/pvsearch.h"
#include "search/quiesce.h"
#include "search/reductions.h"
#include "search/ttable.h"
#include "search/zerowindow.h"
#include "shell/limits.h"
#include "shell/options.h"
#include "support/fixtures.h"
#include "support/randomplay.h"

namespace {

class SearchCore : public ::testing::Test {
protected:
    void SetUp() override {
        initEvaluation();
        initSearchTables();
        fillFutilityMargins();
        fillThreatMargins();
        if (!transpositionTable.buckets) ttAlloc(1);
        ttClear();
        clearKillers(killerTable);
        clearHistory(historyTable);
        stopSearch = 0;
        firstIteration = 1;
        pondering = 0;
        nodeLimit = ~0ULL;
        hardDeadline = 1e30;
        pollCounter = 0;
        drawScore = -5;
    }
    void TearDown() override {
        stopSearch = 0;
        firstIteration = 1;
        pondering = 0;
        nodeLimit = ~0ULL;
        drawScore = -5;
    }
};

Position rootOf(const char* fen) {
    Position p;
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    refreshIncremental(p);
    return p;
}

// Makes m into child as the search does, with the child's check flag set.
void play(const Position& parent, Position& child, Move m) {
    ASSERT_EQ(makeMove(parent, child, m), 1);
    child.inCheck = uint32_t(kingAttacked(child, sideToMove(child)));
}

int lineLength(const PvLine& line) {
    int n = 0;
    while (n < PvSlots && line.moves[n]) n++;
    return n;
}

// Every move of the line is a legal move of the position it is played in.
bool lineIsPlayable(const Position& root, const PvLine& line) {
    static Position path[PvSlots];
    static MovePicker picker;
    const Position* at = &root;
    for (int i = 0; i < PvSlots && line.moves[i]; i++) {
        initPicker(picker, *at, at->inCheck ? PickEvasions : PickAll, 0, 0, 0);
        bool generated = false;
        for (Move m = nextMove(picker); m && !generated; m = nextMove(picker)) generated = m == line.moves[i];
        if (!generated || makeMove(*at, path[i], line.moves[i]) != 1) return false;
        if (kingAttacked(path[i], sideToMove(*at))) return false;
        path[i].inCheck = uint32_t(kingAttacked(path[i], sideToMove(path[i])));
        at = &path[i];
    }
    return true;
}

const char* const BackRankMate = "6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1";  // Ra8#
const char* const AlreadyMated = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";
const char* const Stalemated = "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1";
const char* const RookLadder = "7k/8/8/8/8/8/R7/1R4K1 w - - 0 1";  // mate in two, none in one

TEST_F(SearchCore, MateInOneAndTwoScoreByDistanceFromTheRoot) {
    Position p = rootOf(BackRankMate);
    PvLine line;
    EXPECT_EQ(pvSearch(p, -FullWindow, FullWindow, 2, 0, line), MateScore - 1);
    EXPECT_EQ(line.moves[0], makeMoveCode(0, 56));
    // A mate bound does not keep the hopeless-node cut away: up to depth 7 a scout against 31999
    // answers with the static value, and only a deeper one proves the mate.
    for (int depth : {2, 4, 6}) {
        ttClear();
        EXPECT_EQ(zeroWindowSearch(p, MateScore - 1, depth, 0, line, 0, 0), evaluate(p)) << depth;
        EXPECT_EQ(lineLength(line), 0);
    }
    // Fail-soft scout: mate in one proves 31999 and refutes 32000 with the exact value.
    ttClear();
    EXPECT_GE(zeroWindowSearch(p, MateScore - 1, 8, 0, line, 0, 0), MateScore - 1);
    EXPECT_EQ(line.moves[0], makeMoveCode(0, 56));
    ttClear();
    EXPECT_EQ(zeroWindowSearch(p, MateScore, 8, 0, line, 0, 0), MateScore - 1);

    Position ladder = rootOf(RookLadder);
    int v = 0;
    for (int d = 1; d <= 4; d++) v = pvSearch(ladder, -FullWindow, FullWindow, 2 * d, 0, line);
    EXPECT_EQ(v, MateScore - 3);
    EXPECT_GE(lineLength(line), 3);
}

TEST_F(SearchCore, MatedAndStalematedNodes) {
    Position mated = rootOf(AlreadyMated);
    Position stale = rootOf(Stalemated);
    PvLine line;
    struct Case { int ply; int drawScoreOption; };
    for (Case c : {Case{0, -5}, Case{5, -5}, Case{3, 40}}) {
        drawScore = c.drawScoreOption;
        ttClear();
        EXPECT_EQ(pvSearch(mated, -FullWindow, FullWindow, 4, c.ply, line), c.ply - MateScore);
        EXPECT_EQ(zeroWindowSearch(mated, 0, 4, c.ply, line, 0, 0), c.ply - MateScore);
        EXPECT_EQ(quiesce(mated, -FullWindow, FullWindow, 0, c.ply, line), c.ply - MateScore);
        // Stalemate is worth 0 whatever the draw score.
        EXPECT_EQ(pvSearch(stale, -FullWindow, FullWindow, 4, c.ply, line), 0);
        EXPECT_EQ(lineLength(line), 0);
        EXPECT_EQ(zeroWindowSearch(stale, 1, 4, c.ply, line, 0, 0), 0);
    }
    // Quiescence never calls a quiet position stalemate: it stands pat.
    ttClear();
    EXPECT_EQ(quiesce(stale, -FullWindow, FullWindow, 0, 0, line), evaluate(stale));

    // The table keeps the mate as a distance from the node that was mated.
    ttClear();
    EXPECT_EQ(quiesce(mated, -1, 0, 0, 5, line), 5 - MateScore);
    const TTEntry* entry = ttLookup(mated.key);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->score, -MateScore);
}

TEST_F(SearchCore, QuiescenceResolvesCapturesAndNearHorizonChecks) {
    PvLine line;
    // A queen hangs to a pawn: taken. The second white pawn keeps the result out of the drawn
    // king-and-pawn endings, whose value is near zero.
    Position hanging = rootOf("4k3/8/8/3q4/4P3/8/7P/4K3 w - - 0 1");
    int v = quiesce(hanging, -FullWindow, FullWindow, 0, 0, line);
    EXPECT_EQ(line.moves[0], makeMoveCode(28, 35));
    EXPECT_GT(v, evaluate(hanging) + 300);
    EXPECT_GT(v, 0);

    // A pawn defended by a pawn is poison for the queen: stand pat.
    Position poisoned = rootOf("4k3/8/3p4/4p3/8/8/8/4QK2 w - - 0 1");
    v = quiesce(poisoned, -FullWindow, FullWindow, 0, 0, line);
    EXPECT_NE(line.moves[0], makeMoveCode(4, 36));
    EXPECT_LT(v, evaluate(poisoned) + 100);

    // A quiet mating check is tried at the first quiescence ply but not deep down.
    Position backRank = rootOf(BackRankMate);
    EXPECT_EQ(quiesce(backRank, -FullWindow, FullWindow, 0, 0, line), MateScore - 1);
    EXPECT_EQ(quiesce(backRank, -FullWindow, FullWindow, -4, 0, line), evaluate(backRank));
    EXPECT_EQ(lineLength(line), 0);

    // Deep down only recaptures are tried, but a king in check still sees its escapes: no false mate.
    Position checked = rootOf("k7/8/8/8/8/8/8/1r5K w - - 0 1");
    v = quiesce(checked, -FullWindow, FullWindow, -18, 9, line);
    EXPECT_GT(v, -MateThreshold);
}

TEST_F(SearchCore, RepetitionWalkFollowsParentsIntoTheGameHistory) {
    // After a pawn move, the fourth knight move returns to the position the pawn move made.
    Position h[6];
    h[0] = rootOf("4k1n1/8/8/8/8/8/4P3/4K1N1 w - - 0 1");
    play(h[0], h[1], makeMoveCode(12, 28, DoublePush));
    play(h[1], h[2], makeMoveCode(62, 45));
    play(h[2], h[3], makeMoveCode(6, 21));
    play(h[3], h[4], makeMoveCode(45, 62));
    play(h[4], h[5], makeMoveCode(21, 6));
    EXPECT_EQ(isRepetition(h[3]), 0);
    EXPECT_EQ(isRepetition(h[4]), 0);
    EXPECT_EQ(isRepetition(h[5]), 1);

    // A null move on the path hides everything before it.
    Position n[6];
    n[0] = rootOf("4k1n1/8/8/8/8/8/8/4K1N1 w - - 0 1");
    play(n[0], n[1], makeMoveCode(6, 21));
    play(n[1], n[2], 0);
    play(n[2], n[3], makeMoveCode(21, 6));
    play(n[3], n[4], 0);
    play(n[4], n[5], makeMoveCode(6, 21));
    ASSERT_EQ(n[4].key, n[0].key);
    ASSERT_EQ(n[5].key, n[1].key);
    EXPECT_EQ(isRepetition(n[4]), 0);
    EXPECT_EQ(isRepetition(n[5]), 0);
}

TEST_F(SearchCore, FiftyMoveWalkCountsReversibleHalfMoves) {
    // A synthetic chain with distinct keys: only the length of the reversible run matters.
    static Position chain[160];
    struct Case { int length; int pawnMoveAt; int draw; };
    const Case cases[] = {{100, -1, 0}, {101, -1, 1}, {150, -1, 1}, {150, 60, 0}, {150, 49, 1}};
    for (const Case& c : cases) {
        std::memset(chain, 0, sizeof chain);
        for (int i = 1; i <= c.length; i++) {
            chain[i].parent = &chain[i - 1];
            chain[i].key = 1000 + uint64_t(i);
            chain[i].lastMove = makeMoveCode(6, 21);
            chain[i].movedPiece = i == c.pawnMoveAt ? Pawn : Knight;
        }
        EXPECT_EQ(isRepetition(chain[c.length]), c.draw) << c.length << " " << c.pawnMoveAt;
    }
}

TEST_F(SearchCore, RepeatingMoveTakesTheDrawScoreByPly) {
    // White is a queen up; Black, to move, can repeat the game's first position.
    Position h[4];
    h[0] = rootOf("1n2k3/8/8/8/8/8/8/QN2K3 w - - 0 1");
    play(h[0], h[1], makeMoveCode(1, 18));
    play(h[1], h[2], makeMoveCode(57, 42));
    play(h[2], h[3], makeMoveCode(18, 1));
    PvLine line;
    const Move repeat = makeMoveCode(42, 57);
    // The drawn move is never searched, so it has no place in the quiet list and earns no history
    // credit, even where it is the best move or fails high (as a quiet move it still becomes a killer).
    const HistoryEntry& knightToB8 = historyTable.cells[Black][Knight][57];
    for (int ply : {0, 1}) {
        ttClear();
        int v = pvSearch(h[3], -FullWindow, FullWindow, 4, ply, line);
        EXPECT_EQ(v, ply == 0 ? drawScore : -drawScore) << ply;
        EXPECT_EQ(line.moves[0], repeat);
        EXPECT_EQ(knightToB8.good + knightToB8.tried, 0u) << ply;
    }
    ttClear();
    EXPECT_EQ(zeroWindowSearch(h[3], -100, 12, 0, line, 0, 0), drawScore);
    EXPECT_EQ(line.moves[0], repeat);
    EXPECT_EQ(killerTable.killer1[0], repeat);
    EXPECT_EQ(knightToB8.good + knightToB8.tried, 0u);
}

TEST_F(SearchCore, DrawnMaterialAwayFromTheRoot) {
    struct Case { const char* fen; int ply; int drawn; };
    const Case cases[] = {
        {"8/8/8/4k3/8/8/8/4KN2 w - - 0 1", 3, 1},       // knight against bare king
        {"8/8/8/4k3/8/8/8/4KN2 w - - 0 1", 2, 0},       // too close to the root
        {"8/8/8/4k3/8/8/8/2N1KN2 w - - 0 1", 4, 1},     // two knights
        {"8/8/4n3/4k3/8/8/8/4KB2 w - - 0 1", 5, 1},     // bishop against knight
        {"8/8/8/4k3/8/8/4P3/4KN2 w - - 0 1", 3, 0},     // a pawn can still win
        {"8/8/8/4k3/8/8/8/3BKN2 w - - 0 1", 3, 0},      // bishop and knight mate
        {"8/8/8/4k3/8/3N4/8/4K3 b - - 0 1", 3, 0},      // in check
    };
    PvLine line;
    // The node ends before searching anything, and its line must say so: callers hand the same
    // line from move to move and append whatever it holds.
    auto stale = [&line] {
        for (int i = 0; i < PvSlots - 1; i++) line.moves[i] = makeMoveCode(6, 21);
    };
    for (const Case& c : cases) {
        Position p = rootOf(c.fen);
        EXPECT_EQ(drawnByMaterial(p, c.ply), c.drawn) << c.fen << " ply " << c.ply;
        if (c.drawn) {
            stale();
            EXPECT_EQ(quiesce(p, -FullWindow, FullWindow, 0, c.ply, line), drawValue(c.ply));
            EXPECT_EQ(lineLength(line), 0);
            stale();
            EXPECT_EQ(zeroWindowSearch(p, 0, 6, c.ply, line, 0, 0), drawValue(c.ply));
            EXPECT_EQ(lineLength(line), 0);
            stale();
            EXPECT_EQ(pvSearch(p, -FullWindow, FullWindow, 6, c.ply, line), drawValue(c.ply));
            EXPECT_EQ(lineLength(line), 0);
        }
    }
    EXPECT_EQ(drawValue(4), -5);
    EXPECT_EQ(drawValue(5), 5);
    // Any stored "Drawscore" gives a draw value that is no mate score and negates without overflow.
    for (int option : {INT_MIN, -40000, 500, INT_MAX}) {
        drawScore = option;
        for (int ply : {2, 3}) EXPECT_LE(std::abs(drawValue(ply)), MateThreshold) << option;
    }
    drawScore = -5;

    // A node two plies from the root whose lines trade into such balances: each line stops there, and
    // no move left behind by an earlier search of a node (Nb3xc1 twice in a row) may follow.
    Position p = rootOf("8/5k2/8/8/8/1n6/2p5/2NK4 w - - 0 1");
    for (int depth : {10, 12}) {
        ttClear();
        pvSearch(p, -FullWindow, FullWindow, depth, 2, line);
        EXPECT_TRUE(lineIsPlayable(p, line)) << depth;
    }
}

TEST_F(SearchCore, StopMakesEveryRoutineReturnZeroAndStoreNothing) {
    Position p = rootOf(BackRankMate);
    PvLine line;
    stopSearch = 1;
    EXPECT_EQ(quiesce(p, -FullWindow, FullWindow, 0, 0, line), 0);
    EXPECT_EQ(quiesce(p, 0, 1, 0, 0, line), 0);
    EXPECT_EQ(zeroWindowSearch(p, 0, 8, 0, line, 0, 0), 0);
    EXPECT_EQ(pvSearch(p, -FullWindow, FullWindow, 8, 0, line), 0);
    EXPECT_EQ(ttLookup(p.key), nullptr);
}

TEST_F(SearchCore, PollStopsAtTheNodeLimitAndDeadlineButNotWhilePondering) {
    // No polling at all during the first iteration.
    nodeLimit = 0;
    pollCounter = 255;
    EXPECT_EQ(pollNode(), 0);
    EXPECT_EQ(stopSearch, 0);

    firstIteration = 0;
    pollCounter = 100;
    EXPECT_EQ(pollNode(), 0);  // not a 256th entry
    pollCounter = 255;
    pondering = 1;
    EXPECT_EQ(pollNode(), 0);
    EXPECT_EQ(stopSearch, 0);
    pondering = 0;
    pollCounter = 255;
    EXPECT_EQ(pollNode(), 1);
    EXPECT_EQ(stopSearch, 1);

    stopSearch = 0;
    nodeLimit = ~0ULL;
    hardDeadline = 0;  // long past
    pollCounter = 255;
    EXPECT_EQ(pollNode(), 1);
    EXPECT_EQ(stopSearch, 1);

    // A deep search ends soon after the node limit and reports 0.
    stopSearch = 0;
    hardDeadline = 1e30;
    Position start = rootOf(StartFen);
    nodeCount = 0;
    nodeLimit = 3000;
    PvLine line;
    EXPECT_EQ(pvSearch(start, -FullWindow, FullWindow, 40, 0, line), 0);
    EXPECT_EQ(stopSearch, 1);
    EXPECT_GE(nodeCount, 3000u);
    EXPECT_LT(nodeCount, 3000u + 256u * 64u);
}

TEST_F(SearchCore, ThreatsOnSquaresAndReplies) {
    struct Case { const char* fen; int square; int threat; };
    const Case cases[] = {
        {"4k3/8/8/4p3/3Q4/8/8/4K3 w - - 0 1", 27, -19},     // queen attacked by a pawn
        {"4k3/8/5b2/8/3R4/2P5/8/4K3 w - - 0 1", 27, -7},    // rook for bishop
        {"3rk3/8/8/8/3N4/8/8/4K3 w - - 0 1", 27, -6},       // undefended knight
        {"4k3/8/8/4p3/3P4/2P5/8/4K3 w - - 0 1", 27, -1},    // pawn for pawn
        {"3rk3/3r4/8/8/3N4/8/8/3RK3 w - - 0 1", 27, -6},    // doubled rooks win the defended knight
        {"3rk3/8/8/8/8/3N4/8/3RK3 w - - 0 1", 19, -1},      // rook takes a rook-defended knight
        {"4k3/8/8/8/3N4/8/8/4K3 w - - 0 1", 27, 0},         // nobody attacks
    };
    for (const Case& c : cases) {
        Position p = rootOf(c.fen);
        EXPECT_EQ(threatOnSquare(p, c.square), c.threat) << c.fen;
    }
    Position rookForBishop = rootOf(cases[1].fen);
    EXPECT_EQ(threatMinimum(rookForBishop, 1), 7);
    Position pawnOnSeventh = rootOf("4k3/8/8/8/8/8/p7/4K3 w - - 0 1");
    EXPECT_EQ(threatMinimum(pawnOnSeventh, 1), 15);
    EXPECT_EQ(threatMinimum(pawnOnSeventh, 0), 0);

    struct Replies { const char* fen; int count; };
    const Replies replies[] = {
        {AlreadyMated, 0},
        {"k7/8/8/8/8/8/1r6/K6r w - - 0 1", 1},  // only Kxb2
        {"k7/8/8/8/8/8/1q6/K7 w - - 0 1", 2},   // only Kxb2, written twice as it takes the checker
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", 3},  // counting stops at three
    };
    for (const Replies& r : replies) {
        Position p = rootOf(r.fen);
        EXPECT_EQ(countReplies(p), r.count) << r.fen;
    }
}

TEST_F(SearchCore, LinesAndPliesStayInsideTheirTables) {
    PvLine child;
    for (int i = 0; i < PvSlots; i++) child.moves[i] = makeMoveCode(1, 2 + (i % 60));
    PvLine line;
    prependMove(line, makeMoveCode(6, 21), child);
    EXPECT_EQ(line.moves[0], makeMoveCode(6, 21));
    EXPECT_EQ(lineLength(line), PvSlots - 1);
    EXPECT_EQ(line.moves[PvSlots - 1], 0u);

    // Nodes far beyond the per-ply tables still answer, from quiescence or the static value.
    Position p = rootOf("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3");
    for (int ply : {MaxSearchPly - 1, MaxSearchPly, MaxPly - 1, MaxPly, 400}) {
        ttClear();
        int q = quiesce(p, -50, -49, 0, ply, line);
        ttClear();
        int z = zeroWindowSearch(p, -49, 12, ply, line, 0, 0);
        if (ply >= MaxSearchPly) {
            EXPECT_EQ(z, q) << ply;
        }
        pvSearch(p, -FullWindow, FullWindow, 12, ply, line);
        EXPECT_LT(lineLength(line), PvSlots);
    }
    EXPECT_EQ(quiesce(p, -FullWindow, FullWindow, 0, MaxQuiescePly, line), evaluate(p));
}

// The move of the position written as text, 0 if there is none.
Move moveByText(const Position& p, const char* moveText) {
    Move all[MaxMoves];
    const int n = generateAll(p, all);
    for (int i = 0; i < n; i++)
        if (text(all[i]) == moveText) return all[i];
    ADD_FAILURE() << "no move " << moveText;
    return 0;
}

// What a node did, read from the outside: the horizon byte it wrote, the table entry it left under its
// own key (none, quiescence's depth 0, its own depth, or the shallow entry of internal deepening) and
// whether any move (the null move included) was made below it.
enum class Outcome { Cut, NullCut, Quiescence, Searched, Deepened, Extended };

const char* outcomeName(Outcome o) {
    static const char* const names[] = {"Cut", "NullCut", "Quiescence", "Searched", "Deepened", "Extended"};
    return names[int(o)];
}

// The pruning, reduction and extension boundaries of the zero-window and PV searches, one node each.
// A row names a position (a FEN, optionally followed by the move that reaches the node, so that it has
// a last move), the routine, the ply (FEN roots have pvPly 0: ply 1 is an expected cut node, ply 2 an
// expected all node), beta as an offset from the node's static value (or a mate bound), the depth in
// half-plies, and what the node did. Extension rows also name the node's first move and the depth its
// child was searched at, read from the child's own table entry.
TEST_F(SearchCore, PruningAndExtensionBoundariesNodeByNode) {
    enum Routine { Zw, Pv };
    constexpr int MateBound = 31990;  // any |beta| above 31800
    constexpr int Relative = 0, Absolute = 1;
    struct Row {
        const char* note;
        const char* fen;
        const char* move;  // played first, or ""
        Routine routine;
        int ply;
        int betaKind, beta;  // Relative: static value + beta; Absolute: beta itself
        int depth;
        Outcome outcome;
        const char* firstMove = nullptr;  // extension rows only
        int childDepth = 0;
    };
    // Knights and pawns, nothing to capture and no check to give.
    const char* const Quiet = "4k3/pppn1ppp/8/8/8/8/PPPN1PPP/4K3 w - - 0 1";
    const char* const QuietBlack = "4k3/pppn1ppp/8/8/8/8/PPPN1PPP/4K3 b - - 0 1";
    const char* const PawnsOnly = "4k3/ppp2ppp/8/8/8/8/PPP2PPP/4K3 w - - 0 1";
    // After a7a5 the pawn attacks the knight on b4: the last move threatens.
    const char* const Threat = "4k3/pppn1ppp/8/8/1N6/8/PPP2PPP/4K3 b - - 0 1";
    // The first move is a capture of the rook: with check in the first, without in the second.
    const char* const CheckingCapture = "3k4/8/8/8/8/8/3r4/3QK3 w - - 0 1";
    const char* const PlainCapture = "4k3/8/8/8/8/8/3r4/3QK3 w - - 0 1";
    using O = Outcome;
    const Row rows[] = {
        // Hopeless node: up to depth 7 only, and a mate bound does not keep it away.
        {"hopeless d7", Quiet, "", Zw, 1, Relative, 1251, 7, O::Cut},
        {"hopeless margin", Quiet, "", Zw, 1, Relative, 1250, 7, O::Searched},
        {"no hopeless d8", Quiet, "", Zw, 1, Relative, 1251, 8, O::Searched},
        {"hopeless mate bound", Quiet, "", Zw, 1, Absolute, MateBound, 7, O::Cut},
        // Static null cut at depth 2..7: the all node's 70 makes the difference; at the cut node the
        // null move is tried instead (depth 6), which a side with king and pawns only never does.
        {"static null all node", Quiet, "", Zw, 2, Relative, -70, 6, O::Cut},
        {"static null all node margin", Quiet, "", Zw, 2, Relative, -69, 6, O::NullCut},
        {"static null cut node", Quiet, "", Zw, 1, Relative, -140, 6, O::Cut},
        {"static null cut node margin", Quiet, "", Zw, 1, Relative, -139, 6, O::NullCut},
        {"pawns: static cut stays", PawnsOnly, "", Zw, 2, Relative, -100, 6, O::Cut},
        {"pawns: no null move", PawnsOnly, "", Zw, 1, Relative, -100, 6, O::Searched},
        {"static null with threat d4", Quiet, "", Zw, 1, Relative, -30, 4, O::Cut},
        {"static null with threat margin", Quiet, "", Zw, 1, Relative, -29, 4, O::Searched},
        {"no static null d8", Quiet, "", Zw, 2, Relative, -100, 8, O::NullCut},
        {"null family not on mate bound", Quiet, "", Zw, 2, Absolute, -MateBound, 6, O::Searched},
        // Razoring needs a last move: at depth 2..3 beyond 120, at 4..9 beyond the growing margin and
        // never against a mate bound; a FEN root (no last move) is never razored.
        {"razor d3", QuietBlack, "a7a6", Zw, 1, Relative, 121, 3, O::Quiescence},
        {"razor d3 margin", QuietBlack, "a7a6", Zw, 1, Relative, 120, 3, O::Searched},
        {"razor d3 root", Quiet, "", Zw, 1, Relative, 121, 3, O::Searched},
        {"razor d8", QuietBlack, "a7a6", Zw, 1, Relative, 241, 8, O::Quiescence},
        {"razor d8 margin", QuietBlack, "a7a6", Zw, 1, Relative, 240, 8, O::Searched},
        {"razor d9", QuietBlack, "a7a6", Zw, 1, Relative, 261, 9, O::Quiescence},
        {"no razor d8 mate bound", QuietBlack, "a7a6", Zw, 1, Absolute, MateBound, 8, O::Searched},
        {"no razor d10", QuietBlack, "a7a6", Zw, 1, Relative, 300, 10, O::Searched},
        // Internal deepening above depth 9: its shallow entry stays when the null move then cuts.
        {"deepening d10", Quiet, "", Zw, 1, Relative, -100, 10, O::Deepened},
        {"no deepening d9", Quiet, "", Zw, 1, Relative, -100, 9, O::NullCut},
        // (a deepening search at depth 1 would meet the threat at its horizon and set the byte)
        {"no deepening d9, threat", Threat, "a7a5", Zw, 1, Relative, -50, 9, O::Searched},
        // Horizon: a threatening last move at most 74 above beta sets the byte and searches again;
        // the PV search extends just below beta, whatever the last move.
        {"zw horizon", Threat, "a7a5", Zw, 1, Relative, -10, 1, O::Extended},
        {"zw horizon d0", Threat, "a7a5", Zw, 1, Relative, -74, 0, O::Extended},
        {"zw horizon too far", Threat, "a7a5", Zw, 1, Relative, -75, 1, O::Cut},  // quiescence stands pat
        {"zw horizon below beta", Threat, "a7a5", Zw, 1, Relative, 1, 1, O::Quiescence},
        {"zw horizon no threat", QuietBlack, "a7a6", Zw, 1, Relative, -10, 1, O::Cut},
        {"pv horizon", Quiet, "", Pv, 1, Relative, 50, 1, O::Extended},
        {"pv horizon margin", Quiet, "", Pv, 1, Relative, 99, 1, O::Extended},
        {"pv horizon above window", Quiet, "", Pv, 1, Relative, -100, 1, O::Cut},
        {"pv horizon d-2", Quiet, "", Pv, 1, Relative, 50, -2, O::Cut},
        {"pv horizon no threat", Quiet, "", Pv, 1, Relative, 100, 1, O::Cut},
        // Extensions in quarter plies, half a ply per two: a good check a full ply in the PV search,
        // three quarters (of which one is carried) by a queen in the scout; a good capture or a free
        // pawn reaching the enemy camp half a ply; taking the last piece into a pawn ending two plies.
        {"pv check", CheckingCapture, "", Pv, 1, Relative, 50, 6, O::Searched, "d1d2", 6},
        {"pv capture", PlainCapture, "", Pv, 1, Relative, 50, 6, O::Searched, "d1d2", 5},
        {"pv free pawn", "4k3/8/8/P7/8/8/8/4K3 w - - 0 1", "", Pv, 1, Relative, 50, 6, O::Searched, "a5a6", 5},
        {"pv pawn push", "4k3/8/8/8/8/P7/8/4K3 w - - 0 1", "", Pv, 1, Relative, 50, 6, O::Searched, "a3a4", 4},
        {"pv pawn ending", "4k3/pp6/8/8/8/8/3n3P/3K4 w - - 0 1", "", Pv, 1, Relative, 50, 6, O::Searched, "d1d2", 8},
        {"zw check", CheckingCapture, "", Zw, 2, Relative, 0, 6, O::Searched, "d1d2", 5},
    };
    PvLine line;
    for (const Row& r : rows) {
        Position parent = rootOf(r.fen);
        Position child;
        Position* node = &parent;
        if (*r.move) {
            play(parent, child, moveByText(parent, r.move));
            node = &child;
        }
        const int staticValue = evaluate(*node) + (node->capturedPiece ? 5 : 0);
        const int beta = r.betaKind == Relative ? staticValue + r.beta : r.beta;
        ttClear();
        clearKillers(killerTable);
        clearHistory(historyTable);
        nodeCount = 0;
        if (r.routine == Zw)
            zeroWindowSearch(*node, beta, r.depth, r.ply, line, 0, 0);
        else
            pvSearch(*node, beta - 100, beta, r.depth, r.ply, line);

        const TTEntry* entry = ttLookup(node->key);
        Outcome seen;
        if (node->horizonExtensions)
            seen = O::Extended;
        else if (!entry)
            seen = nodeCount ? O::NullCut : O::Cut;
        else if (entry->depth == 0)
            seen = O::Quiescence;
        else if (entry->depth == r.depth)
            seen = O::Searched;
        else
            seen = O::Deepened;
        EXPECT_STREQ(outcomeName(seen), outcomeName(r.outcome))
            << r.note << ": static value " << staticValue << ", beta " << beta;
        if (r.firstMove) {
            Position afterFirst;
            play(*node, afterFirst, moveByText(*node, r.firstMove));
            const TTEntry* childEntry = ttLookup(afterFirst.key);
            ASSERT_NE(childEntry, nullptr) << r.note;
            EXPECT_EQ(childEntry->depth, r.childDepth) << r.note;
        }
    }
}

TEST_F(SearchCore, EnemyCampMaskSkipsSquaresOpponentPawnsReach) {
    Position p = rootOf("4k3/3p4/8/8/8/8/8/4K3 w - - 0 1");
    Bitboard mask = enemyCampMask(p);
    EXPECT_TRUE(mask & bit(40));    // a6
    EXPECT_FALSE(mask & bit(43));   // d6: the pawn's own path
    EXPECT_FALSE(mask & bit(44));   // e6: it can capture there
    EXPECT_FALSE(mask & bit(23));   // h3: not Black's camp
}

}  // namespace

// The legality test after a move is skipped where the move cannot expose its own king; the verdict
// and the check flag must still equal the full tests for every move of many positions, checks and
// pins among them.
TEST(MakeLegalMove, AgreesWithTheFullKingTests) {
    const char* const starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "8/8/8/KPp4r/8/8/8/7k w - c6",  // the en-passant capture bares the king along the rank
    };
    int compared = 0;
    playRandomGames(starts, 4, 20, 80, 11, [&](const Position& p, std::mt19937&) {
        Move moves[MaxMoves];
        const int n = generateAll(p, moves);
        const int us = sideToMove(p);
        for (int i = 0; i < n; i++, compared++) {
            Position full, fast;
            const bool legal = makeMove(p, full, moves[i]) && !kingAttacked(full, us);
            ASSERT_EQ(makeLegalMove(p, fast, moves[i]) != 0, legal) << moves[i];
            if (legal) {
                ASSERT_EQ(fast.inCheck, uint32_t(kingAttacked(full, us ^ 1))) << moves[i];
            }
        }
    });
    EXPECT_GT(compared, 20000);
}

// The pruning loops skip the full check test for a move that neither leaves a line of the opponent's
// king nor lands on a line or knight's jump of it; for every move it is used on, the answer must be
// the full test's, discovered checks included.
TEST(GivesCheckNormal, AgreesWithTheFullCheckTest) {
    const char* const starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "4k3/8/8/8/4N3/8/8/4R2K w - -",  // the knight uncovers the rook wherever it goes
    };
    int compared = 0, checks = 0;
    playRandomGames(starts, 3, 20, 80, 7, [&](const Position& p, std::mt19937&) {
        Move moves[MaxMoves];
        const int n = generateAll(p, moves);
        const CheckSquares squares = checkSquares(p);
        for (int i = 0; i < n; i++) {
            const int kind = moveKind(moves[i]);
            if (kind != Normal && kind != DoublePush) continue;
            const bool full = givesCheck(p, moves[i]) != 0;
            ASSERT_EQ(givesCheckNormal(p, squares, moves[i]), full) << moves[i];
            compared++;
            checks += full;
        }
    });
    EXPECT_GT(compared, 10000);
    EXPECT_GT(checks, 50);
}

// The threat minimum passes over pieces nobody attacks; on many positions it must equal the scan that
// judges every piece (queens, then rooks while the minimum is still at least -4, and so on).
TEST(ThreatMinimum, AgreesWithJudgingEveryPiece) {
    const char* const starts[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "2rr2k1/1pqnbppp/p2p1n2/Pb2p3/4P3/2NNBB2/1PPQ1PPP/R2R2K1 b - -",
    };
    int threatened = 0;
    playRandomGames(starts, 2, 20, 80, 5, [&](const Position& p, std::mt19937&) {
        const int us = sideToMove(p);
        const int kinds[5] = {Queen, Rook, Bishop, Knight, Pawn};
        const int stillAtLeast[5] = {0, -4, -3, -2, -1};
        int minimum = 0;
        for (int i = 0; i < 5 && minimum >= stillAtLeast[i]; i++)
            for (Bitboard set = p.pieces[us][kinds[i]]; set;) minimum = std::min(minimum, threatOnSquare(p, popLowest(set)));
        threatened += minimum < 0;
        ASSERT_EQ(threatMinimum(p, 0), -minimum);
    });
    EXPECT_GT(threatened, 200);
}
