// FEN parsing and its refusals, move and line text, and the board diagram written to the log.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "shell/log.h"
#include "support/fixtures.h"

namespace {

Move code(int from, int to, int kind = Normal) { return makeMoveCode(from, to, kind); }

}  // namespace

TEST(ParseFen, EmptyTextIsTheInitialPosition) {
    Position empty, start;
    ASSERT_TRUE(parseFen(empty, ""));
    ASSERT_TRUE(parseFen(start, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"));
    EXPECT_EQ(empty.key, start.key);
    EXPECT_EQ(empty.touchedSquares, 0x6e0000000000006eULL);
    EXPECT_EQ(empty.pieces[White][Rook], bit(0) | bit(7));
    EXPECT_EQ(empty.pieces[Black][King], bit(60));
    EXPECT_EQ(empty.pieces[White][0], 0xffffULL);
    EXPECT_EQ(empty.pieces[Black][0], 0xffff000000000000ULL);
    EXPECT_EQ(empty.parent, nullptr);
    EXPECT_EQ(empty.lastMove, 0u);
    EXPECT_EQ(empty.pvPly + empty.extensionCarry + empty.horizonExtensions, 0);
}

TEST(ParseFen, SideCastlingFieldAndCheck) {
    Position p;
    ASSERT_TRUE(parseFen(p, "8/8/8/8/8/8/8/K6k w - - 0 1"));
    EXPECT_EQ(p.touchedSquares, BackRanks);
    EXPECT_EQ(p.inCheck, 0u);

    ASSERT_TRUE(parseFen(p, "4k3/8/8/8/8/8/8/4K3 b - - 0 1"));
    EXPECT_EQ(p.plyCount, 1u);

    // The castling field is trusted even when the rooks are elsewhere; letters in any order, repeated.
    ASSERT_TRUE(parseFen(p, "4k3/8/8/8/8/8/8/4K3 w qkQKK - 0 1"));
    EXPECT_EQ(p.touchedSquares, 0x6e0000000000006eULL);
    ASSERT_TRUE(parseFen(p, "r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1"));
    EXPECT_TRUE(canCastleShort(p, White));
    EXPECT_FALSE(canCastleLong(p, White));
    EXPECT_FALSE(canCastleShort(p, Black));
    EXPECT_TRUE(canCastleLong(p, Black));

    ASSERT_TRUE(parseFen(p, "4k3/8/8/8/8/8/8/R3K2r w - - 0 1"));
    EXPECT_EQ(p.inCheck, 1u);
}

TEST(ParseFen, EnPassantField) {
    struct Case {
        const char* fen;
        Bitboard enPassant;
        Move lastMove;
    };
    const Case cases[] = {
        // After 1.e4 with a Black pawn on d4: the target is set and the made-up push is a plain move.
        {"rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3", bit(20), code(12, 28)},
        {"rnbqkbnr/pppp1ppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 0, code(12, 28)},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a6 0 1", bit(40), code(48, 32)},
        {"4k3/8/8/6Pp/8/8/8/4K3 w - h6 0 1", bit(47), code(55, 39)},
        // A neighbour across the board edge does not count.
        {"4k3/8/8/P6p/8/8/8/4K3 w - h6 0 1", 0, code(55, 39)},
        // Fields that cannot be played are ignored rather than read outside the board.
        {"4k3/8/8/pP6/8/8/8/4K3 w - z6 0 1", 0, 0},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a9 0 1", 0, 0},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a", 0, 0},
        {"4k3/8/8/pP6/8/8/8/4K3 w - a3 0 1", 0, 0},
        {"4k3/8/8/8/3pP3/8/8/4K3 b - e6 0 1", 0, 0},
        // No pushed pawn, or an occupied target: capturing there would corrupt the board.
        {"4k3/8/8/1P6/8/8/8/4K3 w - a6 0 1", 0, code(48, 32)},
        {"4k3/8/n7/pP6/8/8/8/4K3 w - a6 0 1", 0, code(48, 32)},
    };
    for (const Case& c : cases) {
        Position p;
        ASSERT_TRUE(parseFen(p, c.fen)) << c.fen;
        EXPECT_EQ(p.enPassant, c.enPassant) << c.fen;
        EXPECT_EQ(p.lastMove, c.lastMove) << c.fen;
        EXPECT_EQ(p.key, computeKey(p)) << c.fen;
    }
    Position with, without;
    parseFen(with, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 3");
    parseFen(without, "rnbqkbnr/ppp1pppp/8/8/3pP3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 3");
    EXPECT_EQ(with.key, without.key ^ enPassantKeys[20]);
}

TEST(ParseFen, RefusesPositionsThatCannotBeSearched) {
    const std::string longBoard(200, 'K');
    const std::string longTail = "4k3/8/8/8/8/8/8/4K3 w - -" + std::string(400, ' ') + "junk";
    const char* const kings = "each side needs exactly one king";
    const char* const beyond = "a piece stands beyond the board";
    const char* const pawn = "a pawn stands on the first or last rank";
    const char* const material = "more pieces than a game can reach";
    const char* const check = "the side not to move is in check";
    struct Case {
        std::string fen;
        const char* refusal;  // nullptr: playable
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/4K3 w", nullptr},
        {"4k3/8/8/8/8/8/8/4K3 b KQ", nullptr},
        {"4k3/8/8/8/8/8/8/4K3 w -", nullptr},
        {longTail, nullptr},
        {"8/8/8/8/8/8/8/4K3 w - - 0 1", kings},                        // no Black king
        {"4k3/8/8/8/8/8/8/8 b - - 0 1", kings},                        // no White king
        {"4k3/8/8/8/8/8/8/3KK3 w - - 0 1", kings},                     // two White kings
        {"4k3/8/8/8/8/8/8/4K3/k7/k7/k7 w - - 0 1", beyond},            // ranks past the board
        {"4k3/8/8/8/8/8/8/4K3KKKKKKKKKKKKKKKKKKKKKKKKKKKK w - -", beyond},
        {"4k3/8/8/8/8/8/8/99999999999999K w - -", beyond},             // the White king itself
        {"4k3/8/8/8/8/8/8/4K3/R7 w - -", beyond},                      // kings fine, a rook past the board
        {longBoard + " w - -", beyond},
        {"rnbqkbnr/pppp w KQkq -", kings},                              // truncated board: no White king
        {"P3k3/8/8/8/8/8/8/4K3 w - - 0 1", pawn},                      // pawn on rank 8
        {"4k3/8/8/8/8/8/8/4K2p b - - 0 1", pawn},                      // pawn on rank 1
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/8/4K2r w - - 0 1", nullptr},                   // side to move in check: fine
        {"4k3/8/8/8/8/8/8/4R1K1 w - - 0 1", check},                    // side not to move in check
        {"4k3/8/8/8/8/8/3p4/4K3 b - - 0 1", check},
        {"QQQQQQQQ/Q7/8/8/8/8/8/k3K3 b - - 0 1", nullptr},             // nine queens: eight promotions
        {"QQQQQQQQ/QQ6/8/8/8/8/8/k3K3 b - - 0 1", material},           // more than promotions can give
        {"QQQQQQQQ/QP6/8/8/8/8/8/k3K3 b - - 0 1", material},
        {"4k3/8/8/8/8/8/8/RRRNNNBK w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/P7/RRRNNNBK w - - 0 1", nullptr},
        {"4k3/8/8/8/8/8/PPPPPPP1/RRRNNNBK w - - 0 1", material},
    };
    for (const Case& c : cases) {
        Position p;
        const char* refusal = "not set";
        EXPECT_EQ(parseFen(p, c.fen.c_str(), &refusal), c.refusal == nullptr) << c.fen;
        if (c.refusal)
            EXPECT_STREQ(refusal, c.refusal) << c.fen;
        else
            EXPECT_EQ(refusal, nullptr) << c.fen;
        // Even a refused record is well formed.
        for (int colour = 0; colour < 2; ++colour) {
            Bitboard all = 0;
            for (int t = Pawn; t <= King; ++t) all |= p.pieces[colour][t];
            EXPECT_EQ(p.pieces[colour][0], all) << c.fen;
        }
        EXPECT_EQ(p.key, computeKey(p)) << c.fen;
    }
}

// Typed FENs may be anything: mangled texts must be refused or give positions whose moves keep the
// board sound. The side-to-move letter is kept, as any other letter ends the process.
TEST(ParseFen, MangledTextsAreRefusedOrPlayable) {
    const char* seeds[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "4k3/8/8/8/3pP3/8/8/4K3 b - e3 0 1",
    };
    const char alphabet[] = "pnbrqkPNBRQK0123456789/ -abcdefgh";
    std::mt19937 rng(7);
    int playable = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string fen = seeds[round % 3];
        const size_t sidePos = fen.find(' ') + 1;
        const int edits = 1 + int(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % fen.size();
            if (at == sidePos || at + 1 == sidePos) continue;
            char ch = alphabet[rng() % (sizeof alphabet - 1)];
            switch (rng() % 3) {
                case 0: fen[at] = ch; break;
                case 1: if (at > sidePos) fen.resize(at); break;
                default: fen.insert(fen.begin() + long(at), ch); break;
            }
        }
        if (fen.find(' ') + 1 != sidePos || sidePos >= fen.size() || (fen[sidePos] != 'w' && fen[sidePos] != 'b'))
            continue;
        Position p;
        if (!parseFen(p, fen.c_str())) continue;
        ++playable;
        refreshIncremental(p);
        Move moves[MaxMoves];
        const int n = generateAll(p, moves);
        for (int i = 0; i < n; ++i) {
            Position child;
            if (!makeMove(p, child, moves[i])) {
                // Only a castle whose king or rook is missing may be refused.
                ASSERT_EQ(moveKind(moves[i]), Castle) << fen;
                continue;
            }
            Position fresh = child;
            refreshIncremental(fresh);
            ASSERT_EQ(child.key, computeKey(child)) << fen;
            ASSERT_EQ(child.psqt, fresh.psqt) << fen;
            ASSERT_EQ(child.pieces[White][0] & child.pieces[Black][0], 0u) << fen;
            ASSERT_EQ(child.pieces[White][0] | child.pieces[Black][0], occupiedSquares(child)) << fen;
            for (int c = 0; c < 2; ++c) {
                Bitboard all = 0;
                for (int t = Pawn; t <= King; ++t) all |= child.pieces[c][t];
                ASSERT_EQ(child.pieces[c][0], all) << fen;
            }
        }
    }
    EXPECT_GT(playable, 300);
}

TEST(ParseFenDeathTest, BadSideToMoveEndsTheProcess) {
    Position p;
    EXPECT_EXIT(parseFen(p, "r3k2r/8/8/8/8/8/8/R3K2R x KQkq - 0 1"), ::testing::ExitedWithCode(1),
                "^Error in ctm for fen \"r3k2r/8/8/8/8/8/8/R3K2R x KQkq - 0 1\"$");
    EXPECT_EXIT(parseFen(p, "4k3/8/8/8/8/8/8/4K3"), ::testing::ExitedWithCode(1),
                "^Error in ctm for fen \"4k3/8/8/8/8/8/8/4K3\"$");
    // The text is cut to 254 characters, which here removes the side to move.
    const std::string cut = std::string(254, '8') + " w - -";
    EXPECT_EXIT(parseFen(p, cut.c_str()), ::testing::ExitedWithCode(1),
                "^Error in ctm for fen \"" + std::string(254, '8') + "\"$");
}

TEST(MoveText, CoordinatesAndPromotionLetters) {
    struct Case {
        Move move;
        const char* text;
    };
    const Case cases[] = {
        {0, "null"},
        {12550, "e1g1"},
        {12546, "e1c1"},
        {16190, "e8g8"},
        {16186, "e8c8"},
        {code(12, 28, DoublePush), "e2e4"},
        {code(36, 43, EnPassant), "e5d6"},
        {code(48, 56, PromoKnight), "a7a8n"},
        {code(54, 63, PromoQueen), "g7h8q"},
        {code(15, 6, PromoRook), "h2g1r"},
        {code(9, 1, PromoBishop), "b2b1b"},
        {code(0, 63), "a1h8"},
        {code(27, 27), "d4d4"},
    };
    for (const Case& c : cases) {
        char text[6];
        moveToText(c.move, text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(MoveText, LinesAndBestMoveText) {
    char out[64 * 6 + 1];
    const Move empty[] = {0};
    std::strcpy(bestMoveText, "e2e4");
    pvToText(empty, out);
    EXPECT_STREQ(out, "");
    EXPECT_STREQ(bestMoveText, "ZZZZ");

    const Move three[] = {code(52, 36, DoublePush), code(6, 21), code(48, 56, PromoQueen), 0, code(1, 18)};
    pvToText(three, out);
    EXPECT_STREQ(out, "e7e5 g1f3 a7a8q ");
    EXPECT_STREQ(bestMoveText, "e7e5");

    const Move promotionFirst[] = {code(48, 56, PromoRook), 0};
    pvToText(promotionFirst, out);
    EXPECT_STREQ(bestMoveText, "a7a8r");

    // At most 64 moves are written, even without a terminator in reach.
    Move longLine[80];
    for (Move& m : longLine) m = code(6, 21);
    pvToText(longLine, out);
    EXPECT_EQ(std::strlen(out), 64u * 5);
}

TEST(PrintBoard, DiagramGoesToTheLogOnly) {
    Position root, child;
    ASSERT_TRUE(parseFen(root, "r3k3/8/8/8/8/8/8/4K2R w Kq - 0 1"));
    child = root;
    child.parent = &root;
    child.lastMove = code(4, 5);
    child.plyCount = 7;

    FILE* saved = logFile;
    logFile = nullptr;
    printBoard(child);  // no log: nothing happens

    logFile = std::tmpfile();
    ASSERT_NE(logFile, nullptr);
    printBoard(root);
    printBoard(child);
    const std::string text = takeCapturedLog(saved);

    const std::string rows =
        "\n r - - - k - - -\n - - - - - - - -\n - - - - - - - -\n - - - - - - - -"
        "\n - - - - - - - -\n - - - - - - - -\n - - - - - - - -\n - - - - K - - R\n\n";
    const std::string expected = "\n-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: Kq]-----" + rows +
                                 "\n-----[ CTM = 7   INCHECK = 0   last: null e1f1   rights: Kq]-----" + rows;
    EXPECT_EQ(text, expected);
}
