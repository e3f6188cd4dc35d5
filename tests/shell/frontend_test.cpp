// A real front end: Debian's polyglot adapter speaks xboard to this test and UCI to Orvend64, for short games.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "support/engineprocess.h"
#include "support/fixtures.h"

namespace {

const char* const Polyglot = "/usr/games/polyglot";

// The legal move of p whose text is word; 0 when there is none.
Move legalMove(const Position& p, const std::string& word) {
    Move moves[MaxMoves];
    int n = generateAll(p, moves);
    for (int i = 0; i < n; i++) {
        Position child;
        if (text(moves[i]) != word) continue;
        if (makeMove(p, child, moves[i]) && !kingAttacked(child, sideToMove(p))) return moves[i];
    }
    return 0;
}

// A reply for the test's side that keeps the game going: the last legal move in generation order.
std::string someLegalMove(const Position& p) {
    Move moves[MaxMoves];
    int n = generateAll(p, moves);
    for (int i = n - 1; i >= 0; i--) {
        Position child;
        if (makeMove(p, child, moves[i]) && !kingAttacked(child, sideToMove(p))) return text(moves[i]);
    }
    return "";
}

// What the adapter says when something went wrong, in the engine or between the two.
bool reportsTrouble(const std::string& line) {
    for (const char* prefix : {"Error", "Illegal move", "tellusererror", "telluser", "resign", "1-0", "0-1", "1/2-1/2"})
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// Reads the adapter's lines up to its next "move" line and returns the move; every line read goes to said.
std::string nextEngineMove(EngineProcess& adapter, std::vector<std::string>& said) {
    std::string line;
    while (nextLine(adapter, line)) {
        said.push_back(line);
        if (line.rfind("move ", 0) == 0) return line.substr(5);
    }
    return "";
}

struct TimeControl {
    const char* command;      // as the front end sends it after "new"
    const char* pondering;    // "hard" (pondering on) or "easy"
    int clockCentiseconds;    // the engine's clock at the start, sent with "time" before each move
    double secondsPerMove;    // for a fixed time per move the bound of each answer, else 0: the clock bounds it
};

class FrontEnd : public ::testing::TestWithParam<TimeControl> {};

TEST_P(FrontEnd, ShortGameThroughPolyglotHasLegalMovesInTimeAndNoErrors) {
    if (access(Polyglot, X_OK) != 0) GTEST_SKIP() << Polyglot << " is missing (Debian package polyglot)";
    const TimeControl control = GetParam();
    const std::string logPath = temporaryPath("polyglot");
    EngineProcess adapter;
    ASSERT_TRUE(startEngine(adapter, Polyglot, {"-noini", "-ec", ORVEND64_PATH, "-log", "true", "-lf", logPath}));

    std::vector<std::string> said;  // every line of the adapter, for the checks at the end
    sendLine(adapter, "xboard");
    sendLine(adapter, "protover 2");
    ASSERT_TRUE(waitForPrefix(adapter, "feature done=1", &said));
    for (const char* line : {"new", control.command, control.pondering, "post"}) sendLine(adapter, line);

    // The engine plays White; the test answers each of its moves with a legal move for Black.
    Position game[16];
    ASSERT_TRUE(parseFen(game[0], StartFen));
    double engineClock = control.clockCentiseconds / 100.0;
    const int engineMoves = 5;
    std::string reply;
    for (int ply = 0; ply < 2 * engineMoves; ply += 2) {
        sendLine(adapter, "time " + std::to_string(int(engineClock * 100)));
        sendLine(adapter, "otim " + std::to_string(control.clockCentiseconds));
        sendLine(adapter, ply == 0 ? std::string("go") : "usermove " + reply);
        const auto asked = std::chrono::steady_clock::now();
        const std::string played = nextEngineMove(adapter, said);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
        ASSERT_FALSE(played.empty()) << "no move came\n" << readFile(logPath);
        const Move m = legalMove(game[ply], played);
        ASSERT_NE(m, 0u) << "move " << played << " is not legal here\n" << readFile(logPath);
        // An answer after the bound loses the game on time.
        EXPECT_LT(took, control.secondsPerMove > 0 ? control.secondsPerMove : engineClock) << "move " << played;
        engineClock -= took;
        ASSERT_TRUE(makeMove(game[ply], game[ply + 1], m));

        reply = someLegalMove(game[ply + 1]);
        ASSERT_FALSE(reply.empty());
        ASSERT_TRUE(makeMove(game[ply + 1], game[ply + 2], legalMove(game[ply + 1], reply)));
    }

    sendLine(adapter, "quit");
    EXPECT_EQ(waitForExit(adapter), 0);
    std::string line;
    while (nextLine(adapter, line, 0)) said.push_back(line);
    for (const std::string& s : said) EXPECT_FALSE(reportsTrouble(s)) << s;
    EXPECT_EQ(adapter.errors, "");
    // The adapter's log holds what the engine wrote, standard error included: no complaint in it.
    const std::string log = readFile(logPath);
    const std::string engineSaid = "Engine->Adapter: ";
    for (size_t at = log.find(engineSaid); at != std::string::npos; at = log.find(engineSaid, at + 1)) {
        const std::string line = log.substr(at + engineSaid.size(), log.find('\n', at) - at - engineSaid.size());
        EXPECT_EQ(line.find("not recognized"), std::string::npos) << line;
        EXPECT_EQ(line.find("rror"), std::string::npos) << line;
    }
    std::remove(logPath.c_str());
}

// Forty moves in ten seconds with pondering (the clock goes with each move), and a fixed second per
// move without; the adapter's own reading and writing is allowed another second.
INSTANTIATE_TEST_SUITE_P(TimeControls, FrontEnd,
                         ::testing::Values(TimeControl{"level 40 0:10 0", "hard", 1000, 0.0},
                                           TimeControl{"st 1", "easy", 100, 2.0}),
                         [](const ::testing::TestParamInfo<TimeControl>& info) {
                             return info.index == 0 ? std::string("Level") : std::string("SecondsPerMove");
                         });

}  // namespace
