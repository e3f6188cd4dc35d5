// Passed pawns: each step's value on small positions, both accumulators watched.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/passers.h"
#include "eval/pawns.h"
#include "eval/pieces.h"

namespace {

class PassersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
};

struct Change {
    int whiteOpening, whiteEndgame, blackOpening, blackEndgame;
};

// What scoring side c's passed pawns adds to each accumulator, with every earlier term in place.
Change passerChange(const char* fen, int c) {
    Position p{};
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    PawnEntry pawns;
    computePawnEntry(p, pawns);
    EvalState s;
    s.pawns = &pawns;
    for (int side = White; side <= Black; side++) {
        s.acc[side] = 0;
        s.pawnAttacks[side] = pawnAttacksOf(side, p.pieces[side][Pawn]);
        s.knightAttacks[side] = knightAttacksOf(p.pieces[side][Knight]);
    }
    scorePieces(p, s, White);
    scorePieces(p, s, Black);
    scoreThreats(p, s);
    const ScorePair white = s.acc[White], black = s.acc[Black];
    scorePassedPawns(p, s, c);
    const ScorePair dw = pairSub(s.acc[White], white), db = pairSub(s.acc[Black], black);
    return {pairOpening(dw), pairEndgame(dw), pairOpening(db), pairEndgame(db)};
}

TEST_F(PassersTest, KingTablesHoldTheirRows) {
    EXPECT_EQ(passerOwnKing[2][1], makePair(0, -39));
    EXPECT_EQ(passerOwnKing[3][7], makePair(0, -526));
    EXPECT_EQ(passerOwnKing[5][1], makePair(0, -397));
    EXPECT_EQ(passerOwnKing[5][7], makePair(0, -1754));
    EXPECT_EQ(passerEnemyKing[2][7], makePair(0, 263));
    EXPECT_EQ(passerEnemyKing[4][0], makePair(0, 0));
    EXPECT_EQ(passerEnemyKing[5][7], makePair(0, 2633));
}

TEST_F(PassersTest, EachStepOnSmallPositions) {
    const struct {
        const char* what;
        const char* fen;
        int side;
        Change change;
    } cases[] = {
        // e7: base (900, 910), own king next to the stop and promotion squares (-397, +100), Black's king
        // seven away (+2633), free undefended path (180, 1080), no own piece on it (20, 80).
        {"pawn on the 7th", "8/3KP3/8/7r/8/R7/8/7k w - - 0 1", White, {1100, 4406, 0, 0}},
        {"pawn on its 3rd rank: base only", "4k3/8/8/8/8/4P3/8/4K3 w - - 0 1", White, {0, 70, 0, 0}},
        {"pawn on its 2nd rank: base only", "4k3/8/8/8/8/8/4P3/K7 w - - 0 1", White, {0, 35, 0, 0}},
        // e6 (i = 4, j = 12): base (540, 595), own king h2 five from e7 (-834), Black's a1 six away (+1422).
        // Black's rook e1 is behind with nothing between: (50, 300) to Black, the whole path attacked (60, 360),
        // no own piece on it (12, 48).
        {"their rook behind, nothing between", "8/8/4P3/8/8/8/7K/k3r3 w - - 0 1", White,
         {540 + 60 + 12, 595 - 834 + 1422 + 360 + 48, 50, 300}},
        // A knight of ours on e3 interrupts the rook: the path is free, undefended (108, 648); Black keeps (50, 300).
        {"their rook behind, a piece between", "8/8/4P3/8/8/4N3/7K/k3r3 w - - 0 1", White,
         {540 + 108 + 12, 595 - 834 + 1422 + 648 + 48, 50, 300}},
        // Two heavy pieces behind: the lowest-numbered square is e1, whose way is cut by the knight on e2, so the
        // queen on e4 does not make the path attacked (kings four from e7 each: -711, +1068).
        {"White passer: the farther heavy piece decides", "k7/8/4P3/8/4q3/7K/4N3/4r3 w - - 0 1", White,
         {540 + 108 + 12, 595 - 711 + 1068 + 648 + 48, 50, 300}},
        // The same for Black: the lowest-numbered square is now the nearer queen on e5, with nothing between.
        {"Black passer: the nearer heavy piece decides", "4R3/4n3/7k/4Q3/8/4p3/8/K7 w - - 0 1", Black,
         {50, 300, 540 + 60 + 12, 595 - 711 + 1068 + 360 + 48}},
        // d5 (i = 3, j = 6) with d4 directly behind: support (40, 80); the path d6, d7, d8 is attacked by the
        // bishop on h4 (d8) and not defended: (30, 180); own king c1 five from d6 (-416), Black's a8 three (+432).
        {"supported, path attacked", "k7/8/8/3P4/3P3b/8/8/2K5 w - - 0 1", White,
         {270 + 40 + 30 + 6, 350 + 80 - 416 + 432 + 180 + 24, 0, 0}},
        // Black's king on the promotion square credits Black and makes the path attacked (it is one of their
        // pieces); White's rook e1 behind credits White and defends nothing ahead of the pawn.
        {"their king at the promotion square", "4k3/8/4P3/8/8/8/8/K3R3 w - - 0 1", White,
         {540 + 60 + 12 + 50, 595 - 947 + 358 + 360 + 48 + 300, 0, 100}},
        // Stop square occupied: no path terms at all (kings five and four from e6).
        {"blocked", "k7/8/4n3/4P3/8/8/8/K7 w - - 0 1", White, {270, 350 - 416 + 534, 0, 0}},
    };
    for (const auto& c : cases) {
        Change got = passerChange(c.fen, c.side);
        EXPECT_EQ(got.whiteOpening, c.change.whiteOpening) << c.what;
        EXPECT_EQ(got.whiteEndgame, c.change.whiteEndgame) << c.what;
        EXPECT_EQ(got.blackOpening, c.change.blackOpening) << c.what;
        EXPECT_EQ(got.blackEndgame, c.change.blackEndgame) << c.what;
    }
}

}  // namespace
