// Search driver and root search called directly: score text, self-test records, limits, restricted roots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "search/common.h"
#include "search/driver.h"
#include "search/rootsearch.h"
#include "search/ttable.h"
#include "shell/limits.h"
#include "shell/options.h"
#include "shell/timeman.h"

namespace {

// Searches run with the engine's own globals; each test leaves them as it found them.
class DriverTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }

    void SetUp() override {
        savedSelfTest = selfTestMode;
        savedDeterministic = deterministic;
        savedMultiPv = multiPV;
        savedFactor = searchTimeFactorPercent;
        savedHardLimit = hardLimitSeconds;
        searchTimeFactorPercent = 500;
        hardLimitSeconds = 1e30;
        ttAlloc(4);
    }

    void TearDown() override {
        ttRelease();
        selfTestMode = savedSelfTest;
        deterministic = savedDeterministic;
        multiPV = savedMultiPv;
        searchTimeFactorPercent = savedFactor;
        hardLimitSeconds = savedHardLimit;
    }

    static Position positionOf(const char* fen) {
        Position p;
        EXPECT_TRUE(parseFen(p, fen)) << fen;
        return p;
    }

    // Runs think on fen and returns what it wrote to standard output, one entry per line.
    static std::vector<std::string> thinkOutput(const char* fen, int maxDepth, const char* rootMoves = "") {
        static Position root;
        root = positionOf(fen);
        // Polls fall on every 256th node entry counted across searches: start each search in step, so
        // that equal searches poll at equal nodes whatever ran before.
        pollCounter = 0;
        ::testing::internal::CaptureStdout();
        think(&root, NoTimeLimitSeconds, maxDepth, rootMoves);
        std::string text = ::testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    static int countExact(const std::vector<std::string>& lines, const std::string& text) {
        return int(std::count(lines.begin(), lines.end(), text));
    }

    static int countPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
        int n = 0;
        for (const std::string& l : lines) n += l.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

    int savedSelfTest = 0, savedDeterministic = 0, savedMultiPv = 1, savedFactor = 500;
    double savedHardLimit = 1e30;
};

TEST(ScoreText, CentipawnsAndMateDistances) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {0, "cp 0"},           {-45, "cp -45"},         {31800, "cp 31800"},     {-31800, "cp -31800"},
        {31999, "mate 1"},     {31997, "mate 2"},       {31801, "mate 100"},     {-31998, "mate -1"},
        {-31996, "mate -2"},   {-31801, "mate -100"},
    };
    for (const auto& c : cases) {
        char text[ScoreTextSize];
        scoreToText(c.score, text);
        EXPECT_STREQ(text, c.text) << c.score;
    }
}

// The self-test compares the records of iteration 13 with stored numbers, so the records must be
// complete, exactly reproducible, and zero for iterations the search never reached.
TEST_F(DriverTest, SelfTestRecordsEveryIterationReproducibly) {
    const char* fen = "r1bqr1k1/1p3pbp/2pp1np1/p1nPp3/2P1P3/2N2N2/PP3PPP/1RBQRBK1 w - -";
    selfTestMode = 1;
    Position root = positionOf(fen);
    int score = think(&root, NoTimeLimitSeconds, 5, "");
    IterationRecord first[SelfTestIterations + 1];
    memcpy(first, iterationRecords, sizeof first);

    for (int d = 1; d <= 5; d++) {
        EXPECT_GT(first[d].nodes, 0u) << d;
        EXPECT_NE(first[d].move, 0u) << d;
        if (d > 1) {
            EXPECT_GE(first[d].nodes, first[d - 1].nodes) << d;
        }
    }
    EXPECT_EQ(first[6].nodes, 0u);
    EXPECT_EQ(first[6].move, 0u);
    EXPECT_EQ(first[5].score, score);

    Move legal[MaxMoves];
    int n = generateAll(root, legal);
    EXPECT_NE(std::find(legal, legal + n, first[5].move), legal + n);

    Position again = positionOf(fen);
    EXPECT_EQ(think(&again, NoTimeLimitSeconds, 5, ""), score);
    for (int d = 1; d <= 5; d++) {
        EXPECT_EQ(iterationRecords[d].nodes, first[d].nodes) << d;
        EXPECT_EQ(iterationRecords[d].score, first[d].score) << d;
        EXPECT_EQ(iterationRecords[d].move, first[d].move) << d;
    }
}

// Bare kings search fast at any depth: a depth limit far beyond the tables stops at their last
// iteration, and out-of-range MultiPV values behave like the nearest allowed one.
TEST_F(DriverTest, DepthAndLineCountsOutsideTheTablesAreLimited) {
    multiPV = 1;
    std::vector<std::string> out = thinkOutput("8/8/3k4/8/8/3K4/8/8 w - -", 500);
    EXPECT_EQ(countExact(out, "info depth 99"), 1);
    EXPECT_EQ(countPrefix(out, "info depth 100"), 0);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().compare(0, 9, "bestmove "), 0);

    for (int requested : {0, -7}) {
        multiPV = requested;
        out = thinkOutput("8/8/3k4/8/8/3K4/8/8 w - -", 3);
        EXPECT_EQ(countPrefix(out, "info multipv"), 0) << requested;
        EXPECT_EQ(countExact(out, "info depth 3"), 1) << requested;
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(out.back().compare(0, 9, "bestmove "), 0) << requested;
        EXPECT_NE(out.back(), "bestmove 0000") << requested;
    }

    // Eight king moves at most: every one of them gets its line, and no more lines than moves.
    multiPV = 1000;
    out = thinkOutput("8/8/3k4/8/8/3K4/8/8 w - -", 2);
    EXPECT_EQ(countPrefix(out, "info multipv 8 "), 1);
    EXPECT_EQ(countPrefix(out, "info multipv 9 "), 0);
}

// A restriction that matches no legal move leaves nothing to search: a draw score or, in check,
// being mated, and an empty line.
TEST_F(DriverTest, RootRestrictedToNoLegalMove) {
    const struct {
        const char* fen;
        int score;
    } cases[] = {
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", 0},
        {"4k3/8/8/8/8/8/3PPP2/3QKr2 w - -", -32000},  // in check from the rook on f1
    };
    for (const auto& c : cases) {
        Position root = positionOf(c.fen);
        refreshIncremental(root);
        PvLine line;
        line.moves[0] = 1234;
        uint64_t bestNodes = 0, otherNodes = 0;
        stopSearch = 0;
        firstIteration = 1;
        int v = rootSearch(root, 2, -FullWindow, FullWindow, line, "a1a2 zzzz ", bestNodes, otherNodes);
        EXPECT_EQ(v, c.score) << c.fen;
        EXPECT_EQ(line.moves[0], 0u) << c.fen;
        EXPECT_EQ(bestNodes + otherNodes, 0u) << c.fen;
    }
}

// The first iteration orders the list by material after the move, a move that loses by exchange far
// below the others; after the iteration the best move stands in front.
TEST_F(DriverTest, FirstIterationOrdersRootMovesByMaterial) {
    // The queen can take the loose rook on a5, or the pawn on e5 that d6 defends.
    Position root = positionOf("4k3/2p5/3p4/r3p3/8/8/8/Q3K3 w - -");
    refreshIncremental(root);
    PvLine line;
    uint64_t bestNodes = 0, otherNodes = 0;
    stopSearch = 0;
    firstIteration = 1;
    rootSearch(root, 2, -FullWindow, FullWindow, line, "", bestNodes, otherNodes);
    ASSERT_GT(rootMoveList.count, 5);
    EXPECT_EQ(line.moves[0], makeMoveCode(0, 32));  // a1xa5
    EXPECT_EQ(rootMoveList.entries[0].move, line.moves[0]);
    int firstLosing = rootMoveList.count;
    for (int i = 1; i < rootMoveList.count; i++) {
        if (i > 1) {
            EXPECT_GE(rootMoveList.entries[i - 1].key, rootMoveList.entries[i].key) << i;
        }
        bool losing = see(root, rootMoveList.entries[i].move, 0) < 0;
        if (losing && firstLosing == rootMoveList.count) firstLosing = i;
        if (!losing) {
            EXPECT_LT(i, firstLosing) << "a move that loses material comes before move " << i;
        }
    }
    EXPECT_LT(firstLosing, rootMoveList.count);  // Qxe5 and the queen moves onto guarded squares
    EXPECT_GT(bestNodes, 0u);
}

// Line slots outlive a search. A stop in the second iteration of a MultiPV search, after its first
// line, must not report the slots of the lines it never finished: they hold another position's moves.
TEST_F(DriverTest, StopInSecondIterationReportsOnlyLinesOfThisSearch) {
    const char* white = "4k3/8/8/8/8/8/3Q4/4K3 w - -";  // White a queen up: its lines score far above 0
    const char* black = "4k3/8/8/8/8/8/3Q4/4K3 b - -";  // the same for Black: every line scores far below
    deterministic = 1;  // equal searches then count equal nodes
    multiPV = 3;
    ASSERT_EQ(countPrefix(thinkOutput(white, 2), "info multipv 3 "), 1);

    // Nodes of Black's first iteration and the first line of its second: one node more stops the
    // search at a poll after that line, before the last one ends.
    multiPV = 1;
    std::vector<std::string> out = thinkOutput(black, 2);
    ASSERT_GE(out.size(), 2u);
    const uint64_t firstLineNodes = std::stoull(out[out.size() - 2].substr(11));
    multiPV = 3;
    nodeLimit = firstLineNodes + 1;
    out = thinkOutput(black, 2);
    nodeLimit = ~uint64_t(0);
    ASSERT_EQ(countPrefix(out, "info depth 2 time "), 0) << "the second iteration was not stopped";
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back().compare(0, 11, "bestmove e8"), 0) << out.back();
    for (const std::string& l : out)
        if (l.compare(0, 13, "info multipv ") == 0) {
            EXPECT_NE(l.find(" pv e8"), std::string::npos) << l;
        }
    EXPECT_EQ(countPrefix(out, "info multipv 3 "), 0);
}

}  // namespace
