// Searches driven through UCI on the built engines: scores, iterations, limits, pondering, MultiPV, searchmoves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "search/search_session.h"

namespace {

SearchReport search(EngineProcess& engine, const std::vector<std::string>& commands) {
    for (const std::string& c : commands) sendLine(engine, c);
    SearchReport report;
    EXPECT_TRUE(readSearch(engine, report)) << "no bestmove after " << commands.back();
    return report;
}

class EngineSession : public ::testing::Test {
protected:
    void open(const std::string& path) {
        if (!startBuild(engine, path)) GTEST_SKIP() << "this machine cannot run " << path;
        sendLine(engine, "uci");
        ASSERT_TRUE(waitForPrefix(engine, "uciok"));
    }
    void TearDown() override {
        if (engine.pid > 0) {
            sendLine(engine, "quit");
            EXPECT_EQ(waitForExit(engine), 0);
        }
    }
    EngineProcess engine;
};

class EngineBuildSession : public EngineSession, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override { open(GetParam()); }
};

class Engine64Session : public EngineSession {
protected:
    void SetUp() override { open(ORVEND64_PATH); }
};

// A mate found ends the iterations at once and is reported in moves, negative for the side being mated.
TEST_P(EngineBuildSession, MatesAreReportedInMovesAndEndTheSearch) {
    const struct {
        const char* fen;
        const char* bestmove;
        const char* score;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", "mate 1"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 0 1", "h5f7", "mate 1"},
        {"k7/8/1K6/8/8/8/8/7R b - - 0 1", "a8b8", "mate -1"},  // a8b8 is forced, then h1h8 mates
    };
    for (const auto& c : cases) {
        SearchReport r = search(engine, {std::string("position fen ") + c.fen, "go depth 9"});
        EXPECT_EQ(r.bestmove(), c.bestmove) << c.fen;
        EXPECT_EQ(r.finalScore(), c.score) << c.fen;
        ASSERT_FALSE(r.iterationLines.empty());
        for (size_t i = 0; i + 1 < r.iterationLines.size(); i++)
            EXPECT_EQ(field(r.iterationLines[i], "score").find("mate"), std::string::npos)
                << "the search went on after a mate: " << r.iterationLines[i];
        EXPECT_LT(r.iterationsStarted.back(), 9) << c.fen;
    }
}

// A stalemate scores 0 whatever the draw score, and with no legal move the engine plays UCI's null
// move; a forced repetition (here a perpetual check) scores the engine's draw score.
TEST_P(EngineBuildSession, StalemateAndRepetitionScores) {
    sendLine(engine, "setoption name Drawscore value 20");
    SearchReport stalemate = search(engine, {"position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", "go depth 3"});
    EXPECT_EQ(stalemate.finalScore(), "cp 0");
    EXPECT_EQ(stalemate.bestmoveLine, "bestmove 0000");
    EXPECT_EQ(stalemate.iterationsStarted, (std::vector<int>{1, 2, 3}));

    // White is a queen and a rook down; the checks h5e8 and e8h5 repeat for ever.
    const std::string perpetual = "position fen 8/6pk/8/8/8/8/qr6/3Q3K w - - 0 1 moves d1h5 h7g8";
    for (int drawScore : {-5, 20, 0}) {
        sendLine(engine, "setoption name Drawscore value " + std::to_string(drawScore));
        SearchReport r = search(engine, {perpetual, "go depth 8"});
        EXPECT_EQ(r.finalScore(), "cp " + std::to_string(drawScore));
        EXPECT_EQ(r.bestmove(), "h5e8");
    }
}

// Every iteration announces itself once and ends with its report; the last report's line is the
// move played and the reply to ponder on.
TEST_P(EngineBuildSession, DepthLimitRunsEachIterationOnce) {
    SearchReport r = search(engine, {"position startpos moves e2e4 c7c5", "go depth 6"});
    EXPECT_EQ(r.iterationsStarted, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(r.iterationLines.size(), 6u);
    for (int d = 1; d <= 6; d++) {
        const std::string& line = r.iterationLines[size_t(d - 1)];
        EXPECT_EQ(field(line, "depth"), std::to_string(d));
        EXPECT_EQ(field(line, "score").compare(0, 3, "cp "), 0) << line;
        EXPECT_FALSE(field(line, "nodes").empty()) << line;
        EXPECT_FALSE(field(line, "nps").empty()) << line;
    }
    std::vector<std::string> pv = wordsOf(field(r.iterationLines.back(), "pv"));
    ASSERT_GE(pv.size(), 2u);
    EXPECT_EQ(r.bestmove(), pv[0]);
    EXPECT_EQ(r.ponder(), pv[1]);
    ASSERT_FALSE(r.nodesLine.empty());
    EXPECT_EQ(r.lines[r.lines.size() - 2], r.nodesLine);  // "info nodes" comes right before "bestmove"
    EXPECT_EQ(field(r.nodesLine, "nodes"), field(r.iterationLines.back(), "nodes"));
}

INSTANTIATE_TEST_SUITE_P(Builds, EngineBuildSession, ::testing::ValuesIn(engineBuilds()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? std::string("Orvend64") : std::string("Orvend32");
                         });

// The node limit is checked every 256 node entries once the first iteration is done, so the count
// ends a little past the limit; the first iteration itself always completes.
TEST_F(Engine64Session, NodeLimitStopsSoonAfterTheLimit) {
    sendLine(engine, "position startpos");
    for (unsigned long long limit : {1ULL, 30000ULL}) {
        SearchReport r = search(engine, {"go nodes " + std::to_string(limit)});
        ASSERT_FALSE(r.iterationLines.empty()) << limit;
        EXPECT_EQ(field(r.iterationLines.front(), "depth"), "1");
        EXPECT_NE(r.bestmove(), "0000");
        unsigned long long nodes = std::stoull(field(r.nodesLine, "nodes"));
        if (limit > 1) {
            EXPECT_GE(nodes, limit);
            // 256 node entries between polls; moves refused as illegal also count as nodes.
            EXPECT_LT(nodes, limit + 4 * 256);
        }
    }
}

// During "go infinite" the engine keeps answering; "stop" ends the search with the best move so far.
TEST_F(Engine64Session, InfiniteSearchAnswersIsreadyAndStops) {
    sendLine(engine, "position startpos moves d2d4 d7d5");
    sendLine(engine, "go infinite");
    std::vector<std::string> before;
    ASSERT_TRUE(waitForPrefix(engine, "info depth 4", &before));
    sendLine(engine, "isready");
    ASSERT_TRUE(waitForPrefix(engine, "readyok", &before));
    for (const std::string& l : before) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    sendLine(engine, "stop");
    SearchReport r;
    ASSERT_TRUE(readSearch(engine, r));
    EXPECT_NE(r.bestmove(), "0000");
    EXPECT_FALSE(r.nodesLine.empty());
    sendLine(engine, "isready");
    EXPECT_TRUE(waitForPrefix(engine, "readyok"));
}

// While pondering, "bestmove" waits for "ponderhit" or "stop", even after the iterations have ended.
TEST_F(Engine64Session, PonderHoldsBestmoveUntilPonderhitOrStop) {
    for (const char* release : {"ponderhit", "stop"}) {
        // A mate in one ends the iterations at once, yet the move must wait.
        sendLine(engine, "position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1");
        sendLine(engine, "go ponder wtime 1000 btime 1000");
        std::vector<std::string> before;
        ASSERT_TRUE(waitForPrefix(engine, "info depth 1 time", &before));
        usleep(200000);
        sendLine(engine, "isready");
        ASSERT_TRUE(waitForPrefix(engine, "readyok", &before)) << release;
        for (const std::string& l : before) EXPECT_FALSE(startsWith(l, "bestmove")) << release << ": " << l;
        sendLine(engine, release);
        SearchReport r;
        ASSERT_TRUE(readSearch(engine, r)) << release;
        EXPECT_EQ(r.bestmove(), "a1a8") << release;
    }

    // A clock search keeps deepening while pondering and finishes after "ponderhit".
    sendLine(engine, "position startpos");
    sendLine(engine, "go ponder wtime 2000 btime 2000");
    std::vector<std::string> before;
    ASSERT_TRUE(waitForPrefix(engine, "info depth 3", &before));
    usleep(300000);  // past the whole time goal of the move
    sendLine(engine, "isready");
    ASSERT_TRUE(waitForPrefix(engine, "readyok", &before));
    for (const std::string& l : before) EXPECT_FALSE(startsWith(l, "bestmove")) << l;
    sendLine(engine, "ponderhit");
    SearchReport r;
    ASSERT_TRUE(readSearch(engine, r));
    EXPECT_NE(r.bestmove(), "0000");
}

// Three lines, best first, each starting with a different move; the first iteration searches one.
TEST_F(Engine64Session, MultiPvReportsLinesBestFirst) {
    sendLine(engine, "setoption name MultiPV value 3");
    SearchReport r = search(engine, {"position startpos moves g1f3 d7d5", "go depth 5"});
    EXPECT_EQ(r.count("info currmove"), 0);
    for (int d = 1; d <= 5; d++) {
        std::vector<std::string> lines;
        for (const std::string& l : r.lines)
            if (startsWith(l, "info multipv") && field(l, "depth") == std::to_string(d)) lines.push_back(l);
        ASSERT_EQ(lines.size(), d == 1 ? 1u : 3u) << "depth " << d;
        std::set<std::string> firstMoves;
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_EQ(field(lines[i], "multipv"), std::to_string(i + 1)) << lines[i];
            EXPECT_EQ(field(lines[i], "score").compare(0, 3, "cp "), 0) << lines[i];
            firstMoves.insert(wordsOf(field(lines[i], "pv")).at(0));
            if (i > 0) {
                EXPECT_GE(std::stoi(wordsOf(field(lines[i - 1], "score"))[1]),
                          std::stoi(wordsOf(field(lines[i], "score"))[1]))
                    << lines[i];
            }
        }
        EXPECT_EQ(firstMoves.size(), lines.size()) << "depth " << d;
        if (d == 5) {
            EXPECT_EQ(r.bestmove(), wordsOf(field(lines[0], "pv")).at(0));
        }
    }
}

// "searchmoves" limits the root: every reported line starts with an allowed move, even when a
// better move (here a mate) exists outside the list.
TEST_F(Engine64Session, SearchmovesRestrictTheRoot) {
    SearchReport r = search(engine, {"position startpos", "go depth 5 searchmoves a2a3 h2h3"});
    EXPECT_TRUE(r.bestmove() == "a2a3" || r.bestmove() == "h2h3") << r.bestmoveLine;
    for (const std::string& l : r.lines) {
        if (!startsWith(l, "info depth") || field(l, "pv").empty()) continue;
        std::string first = wordsOf(field(l, "pv"))[0];
        EXPECT_TRUE(first == "a2a3" || first == "h2h3") << l;
    }

    SearchReport noMate = search(engine, {"position fen 6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "go depth 4 searchmoves g1f1"});
    EXPECT_EQ(noMate.bestmove(), "g1f1");
    EXPECT_EQ(noMate.finalScore().find("mate"), std::string::npos) << noMate.finalScore();
}

// "go movetime" answers without running away; no tight timing is asserted on a shared machine.
TEST_F(Engine64Session, MovetimeAnswersInTime) {
    sendLine(engine, "position startpos moves e2e4");
    auto start = std::chrono::steady_clock::now();
    SearchReport r = search(engine, {"go movetime 300"});
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(r.bestmove(), "0000");
    EXPECT_FALSE(r.iterationLines.empty());
    EXPECT_LT(seconds, 15.0);
}

}  // namespace
