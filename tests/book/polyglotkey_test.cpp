// The Polyglot key against the test keys published with the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "book/booktools.h"
#include "book/polyglotkey.h"

namespace {

TEST(PolyglotKey, ReproducesThePublishedTestKeys) {
    const struct {
        std::vector<std::string> moves;
        uint64_t key;
    } cases[] = {
        {{}, 0x463b96181691fc9cULL},
        {{"e2e4"}, 0x823c9b50fd114196ULL},
        {{"e2e4", "d7d5"}, 0x0756b94461c50fb0ULL},
        {{"e2e4", "d7d5", "e4e5"}, 0x662fafb965db29d4ULL},
        {{"e2e4", "d7d5", "e4e5", "f7f5"}, 0x22a48b5a8e47ff78ULL},  // en passant on f6 possible
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2"}, 0x652a607ca3f242c1ULL},  // White loses castling
        {{"e2e4", "d7d5", "e4e5", "f7f5", "e1e2", "e8f7"}, 0x00fdd303c946bdd9ULL},
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4"}, 0x3c8123ea7b067637ULL},  // Black may take en passant
        {{"a2a4", "b7b5", "h2h4", "b5b4", "c2c4", "b4c3", "a1a3"}, 0x5c3f9b829b279560ULL},  // rook leaves a1
    };
    for (const auto& c : cases) {
        std::vector<Position> history;
        std::string line;
        for (const std::string& m : c.moves) line += m + " ";
        ASSERT_TRUE(playLine(history, "", c.moves)) << line;
        EXPECT_EQ(polyglotKey(history.back()), c.key) << "after " << line;
    }
}

// The same position from a FEN and from moves has one key; the FEN's castling and en-passant fields
// count only where they matter.
TEST(PolyglotKey, FenAndMovesAgree) {
    const struct {
        const char* fen;
        std::vector<std::string> moves;
    } cases[] = {
        {"rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e2e4", "d7d5", "e4e5", "f7f5"}},
        {"rnbqkbnr/ppppp1pp/8/5p2/4P3/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 2", {"e2e4", "f7f5"}},  // no pawn to take
        {"rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPPKPPP/RNBQ1BNR b kq - 1 2", {"e2e4", "d7d5", "e1e2"}},
    };
    for (const auto& c : cases) {
        std::vector<Position> fromFen, fromMoves;
        ASSERT_TRUE(playLine(fromFen, c.fen, {}));
        ASSERT_TRUE(playLine(fromMoves, "", c.moves));
        EXPECT_EQ(polyglotKey(fromFen.back()), polyglotKey(fromMoves.back())) << c.fen;
    }
}

}  // namespace
