// Orvend plays itself through UCI under a clock kept here; every move is checked against the library's rules.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "search/search_session.h"

namespace {

constexpr int MaxGamePlies = 300;

// The legal move of p whose text is text, or 0; child receives the position after it.
Move legalMoveFromText(const Position& p, const std::string& text, Position& child) {
    Move moves[MaxMoves];
    int n = generateAll(p, moves);
    for (int i = 0; i < n; i++) {
        char t[6];
        moveToText(moves[i], t);
        if (text != t) continue;
        if (makeMove(p, child, moves[i]) && !kingAttacked(child, sideToMove(p))) return moves[i];
    }
    return 0;
}

int legalMoveCount(const Position& p) {
    Move moves[MaxMoves];
    Position child;
    int n = generateAll(p, moves), legal = 0;
    for (int i = 0; i < n; i++) legal += makeMove(p, child, moves[i]) && !kingAttacked(child, sideToMove(p));
    return legal;
}

void openEngine(EngineProcess& engine, const std::string& path) {
    ASSERT_TRUE(startBuild(engine, path)) << path;
    sendLine(engine, "uci");
    ASSERT_TRUE(waitForPrefix(engine, "uciok"));
    sendLine(engine, "setoption name OwnBook value false");  // both sides must think from the first move
    sendLine(engine, "isready");
    ASSERT_TRUE(waitForPrefix(engine, "readyok"));
}

// Plays from the start position until mate, stalemate, threefold repetition, the fifty-move rule,
// bare kings or maxPlies. White is the 64-bit engine, Black the given build.
void playGame(const std::string& blackPath, int maxPlies, long long baseMs, long long incrementMs) {
    static Position game[MaxGamePlies + 1];
    ASSERT_LE(maxPlies, MaxGamePlies);
    ASSERT_TRUE(parseFen(game[0], StartFen));

    EngineProcess engines[2];
    openEngine(engines[White], ORVEND64_PATH);
    if (::testing::Test::HasFatalFailure()) return;
    openEngine(engines[Black], blackPath);
    if (::testing::Test::HasFatalFailure()) return;

    long long clockMs[2] = {baseMs, baseMs};
    std::string moveList;
    std::map<uint64_t, int> seen;
    seen[game[0].key]++;
    int reversiblePlies = 0;
    std::string ending = "ply limit";

    for (int ply = 0; ply < maxPlies; ply++) {
        const int side = ply & 1;
        EngineProcess& engine = engines[side];
        sendLine(engine, "position startpos" + (moveList.empty() ? std::string() : " moves" + moveList));
        auto start = std::chrono::steady_clock::now();
        sendLine(engine, "go wtime " + std::to_string(clockMs[White]) + " btime " + std::to_string(clockMs[Black]) +
                             " winc " + std::to_string(incrementMs) + " binc " + std::to_string(incrementMs));
        SearchReport report;
        ASSERT_TRUE(readSearch(engine, report, int(clockMs[side]) + 60000))
            << "no move at ply " << ply << " after" << moveList;
        long long usedMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                               std::chrono::steady_clock::now() - start).count();

        // The engine must answer before its clock runs out; the time it used is taken from the clock.
        EXPECT_LT(usedMs, clockMs[side]) << "lost on time at ply " << ply << " after" << moveList;
        clockMs[side] += incrementMs - usedMs;
        EXPECT_FALSE(report.iterationLines.empty()) << "no finished iteration at ply " << ply;
        EXPECT_FALSE(report.nodesLine.empty()) << ply;

        const std::string move = report.bestmove();
        ASSERT_NE(legalMoveFromText(game[ply], move, game[ply + 1]), 0u)
            << "illegal move " << move << " at ply " << ply << " after" << moveList;
        if (!report.ponder().empty()) {
            Position reply;
            EXPECT_NE(legalMoveFromText(game[ply + 1], report.ponder(), reply), 0u)
                << "illegal ponder move in " << report.bestmoveLine << " after" << moveList << " " << move;
        }
        moveList += " " + move;
        const Position& now = game[ply + 1];

        if (legalMoveCount(now) == 0) {
            ending = kingAttacked(now, sideToMove(now)) ? "checkmate" : "stalemate";
            break;
        }
        reversiblePlies = (now.capturedPiece || now.movedPiece == Pawn) ? 0 : reversiblePlies + 1;
        if (++seen[now.key] >= 3) {
            ending = "threefold repetition";
            break;
        }
        if (reversiblePlies >= 100) {
            ending = "fifty moves";
            break;
        }
        if (popCount(occupiedSquares(now)) == 2) {
            ending = "bare kings";
            break;
        }
    }
    for (EngineProcess& e : engines) {
        sendLine(e, "quit");
        EXPECT_EQ(waitForExit(e), 0);
    }
    ::testing::Test::RecordProperty("ending", ending);
    std::printf("game ended by %s:%s\n", ending.c_str(), moveList.c_str());
}

TEST(SelfPlay, ShortGameAtAFastClock) { playGame(ORVEND64_PATH, 40, 2000, 50); }

// Run in the long pass only (the "slow" label): a whole game with the 32-bit program as Black when
// this machine can run it.
TEST(SelfPlay, DISABLED_FullGameFromTheStartPosition) {
    std::string black = ORVEND64_PATH;
    EngineProcess probe;
    if (engineBuilds().size() > 1 && startBuild(probe, engineBuilds().back())) {
        black = engineBuilds().back();
        sendLine(probe, "quit");
        waitForExit(probe);
    }
    playGame(black, MaxGamePlies, 10000, 100);
}

}  // namespace
