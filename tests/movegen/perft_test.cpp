// Perft counts of well-known positions through the library, and the perft tool's output format.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../../tools/perft.h"
#include "board/fen.h"

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<uint64_t> counts;  // depth 1, 2, ...
};

// The deeper counts run as "slow" ctest tests through the perft program (perft.cmake).
const PerftCase perftCases[] = {
    {"start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     {20, 400, 8902, 197281, 4865609, 119060324}},
    {"kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
     {48, 2039, 97862, 4085603, 193690690}},
    {"endgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", {14, 191, 2812, 43238, 674624, 11030083}},
    {"promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
     {6, 264, 9467, 422333, 15833292}},
    // The same position with colours swapped: Black's side of every rule.
    {"promotionsMirrored", "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
     {6, 264, 9467, 422333, 15833292}},
    {"checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -", {44, 1486, 62379, 2103487, 89941194}},
    {"middlegame", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
     {46, 2079, 89890, 3894594, 164075551}},
};

// Keeps the normal run to a few seconds, also under the sanitizers.
const uint64_t normalRunNodeLimit = 2200000;

}  // namespace

TEST(Perft, KnownCountsAtModerateDepths) {
    for (const PerftCase& c : perftCases) {
        Position root;
        ASSERT_TRUE(parseFen(root, c.fen)) << c.name;
        for (size_t d = 0; d < c.counts.size() && c.counts[d] <= normalRunNodeLimit; ++d)
            EXPECT_EQ(perftCount(root, int(d + 1)), c.counts[d]) << c.name << " depth " << d + 1;
    }
}

namespace {

// Runs a command, returning its standard output and exit status.
std::string runCommand(const std::string& command, int& status) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[256];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    status = pclose(pipe);
    return output;
}

}  // namespace

TEST(PerftTool, PrintsRootMovesInGenerationOrderThenTotal) {
    const char* fen = perftCases[1].fen;
    Position root;
    ASSERT_TRUE(parseFen(root, fen));
    std::string expected;
    Move moves[MaxMoves];
    const int n = generateAll(root, moves);
    for (int i = 0; i < n; ++i) {
        Position child;
        if (!makeMove(root, child, moves[i]) || kingAttacked(child, sideToMove(root))) continue;
        char text[6];
        moveToText(moves[i], text);
        expected += std::string(text) + ": " + std::to_string(perftCount(child, 1)) + "\n";
    }
    expected += "nodes 2039\n";

    int status = 0;
    EXPECT_EQ(runCommand(std::string(ORVEND_PERFT_PATH) + " \"" + fen + "\" 2", status), expected);
    EXPECT_EQ(status, 0);

    for (const char* badArguments : {"", " \"8/8/8/8/8/8/8/K6k w - -\"", " \"8/8/8/8/8/8/8/K6k w - -\" two",
                                     " \"8/8/8/8/8/8/8/K6k w - -\" 0", " \"8/8/8/8/8/8/8/8 w - -\" 2"}) {
        EXPECT_EQ(runCommand(std::string(ORVEND_PERFT_PATH) + badArguments + " 2>/dev/null", status), "")
            << badArguments;
        EXPECT_NE(status, 0) << badArguments;
    }
}
