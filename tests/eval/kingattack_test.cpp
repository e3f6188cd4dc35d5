// King attack: the curve and danger table by the king-safety factor, the exposure of a king by square,
// the castling-rights bonus, and the attack count on small positions.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/kingattack.h"
#include "eval/pawns.h"
#include "shell/options.h"

namespace {

class KingAttackTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
    void TearDown() override {
        kingSafetyAggressiveness = 6;
        initEvaluation();
    }

    static Position parse(const char* fen) {
        Position p{};
        EXPECT_TRUE(parseFen(p, fen)) << fen;
        refreshIncremental(p);
        return p;
    }

    static void terms(const Position& p, PawnEntry& pawns, EvalState& s) {
        computePawnEntry(p, pawns);
        computeTerms(p, pawns, s);
    }

    static void setFactor(int k) {
        kingSafetyAggressiveness = k;
        initEvaluation();
    }
};

TEST_F(KingAttackTest, CurveRows) {
    const int rows[][2] = {{0, 0},     {1, 0},     {2, 1},     {5, 16},    {10, 70},   {15, 144},  {20, 227},
                           {25, 316},  {30, 404},  {40, 576},  {50, 735},  {60, 879},  {80, 1125}, {100, 1324},
                           {127, 1538}};
    for (const auto& r : rows) EXPECT_EQ(kingAttackCurve[r[0]], r[1]) << "entry " << r[0];
}

TEST_F(KingAttackTest, DangerTableIsTheCurveTimesTheFactorInTheOpeningLane) {
    for (int k : {6, 0, 10}) {
        setFactor(k);
        for (int i : {0, 3, 20, 127}) EXPECT_EQ(kingDangerTable[i], makePair(k * kingAttackCurve[i], 0)) << k << " " << i;
    }
    setFactor(6);
    EXPECT_EQ(pairOpening(kingDangerTable[40]), 3456);
    // Counts past the last entry read the last entry.
    EXPECT_EQ(kingDanger(127), kingDangerTable[127]);
    EXPECT_EQ(kingDanger(128), kingDangerTable[127]);
    EXPECT_EQ(kingDanger(400), kingDangerTable[127]);
}

TEST_F(KingAttackTest, ExposureByKingSquare) {
    const int whiteFirstRanks[3][8] = {{1, 0, 1, 3, 3, 1, 0, 1}, {1, 1, 2, 4, 4, 2, 1, 1}, {4, 5, 6, 6, 6, 6, 6, 4}};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) {
            int expected = rank < 3 ? whiteFirstRanks[rank][file] : 8;
            EXPECT_EQ(kingExposure[White][rank * 8 + file], expected) << rank << " " << file;
            EXPECT_EQ(kingExposure[Black][(7 - rank) * 8 + file], expected) << rank << " " << file;
        }
}

TEST_F(KingAttackTest, CastlingRightsBonus) {
    const struct {
        const char* fen;
        int white, black;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 210, 210},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", 150, 60},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qk - 0 1", 60, 150},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0, 0},
    };
    for (const auto& c : cases) {
        Position p = parse(c.fen);
        EXPECT_EQ(castlingBonus(p, White), makePair(c.white, 0)) << c.fen;
        EXPECT_EQ(castlingBonus(p, Black), makePair(c.black, 0)) << c.fen;
    }
}

TEST_F(KingAttackTest, InitialPositionCountsStartAtThreeAndEverythingCancels) {
    Position p = parse(StartFen);
    PawnEntry pawns;
    EvalState s;
    terms(p, pawns, s);
    EXPECT_EQ(s.kingAttackCount[White], 3);
    EXPECT_EQ(s.kingAttackCount[Black], 3);
    EXPECT_EQ(castlingBonus(p, White), makePair(210, 0));
    EXPECT_EQ(castlingBonus(p, Black), makePair(210, 0));
    EXPECT_EQ(s.acc[White], s.acc[Black]);
}

// White's count against Black's king g8 (exposure 0), worked out square by square.
TEST_F(KingAttackTest, CountsOnSmallPositions) {
    const struct {
        const char* what;
        const char* fen;
        int count;
    } cases[] = {
        // Ring h7, h8 (+3); safe straight checks h8 and g1 (+6).
        {"rook", "6k1/8/8/8/8/8/8/K6R w - - 0 1", 9},
        {"knight far away", "6k1/8/8/8/8/5N2/8/K7 w - - 0 1", 0},
        // Ring g7 (+4); safe knight checks e7 and h6 (+6).
        {"knight near", "6k1/8/8/5N2/8/8/8/K7 w - - 0 1", 10},
        // h6 is covered by the pawn on g7: one safe check left.
        {"knight, one check square covered by a pawn", "6k1/6p1/8/5N2/8/8/8/K7 w - - 0 1", 7},
        // Ring (+2); non-contact checks g6, g5, g4, e8, d5 (+15); contacts h7, h8, f7 lose the queen (+1 each).
        {"queen, contact checks lose the queen", "6k1/8/8/7Q/8/8/8/K7 w - - 0 1", 20},
        // The bishop holds h7: that contact check now keeps the queen (+12); bishop ring (+2), checks h7 and c4 (+6).
        {"queen, one contact check defended", "6k1/8/8/7Q/8/3B4/8/K7 w - - 0 1", 39},
        // The exchange is judged for White's queen whoever is to move.
        {"queen, Black to move", "6k1/8/8/7Q/8/3B4/8/K7 b - - 0 1", 39},
        // Black in check from g1: the king's own square lies on both lines with nothing between, so it counts
        // with g2..g7 as a safe check (7 x 3), plus the ring (+3).
        {"rook giving check", "6k1/8/8/8/8/8/8/K5R1 b - - 0 1", 24},
    };
    for (const auto& c : cases) {
        PawnEntry pawns;
        EvalState s;
        terms(parse(c.fen), pawns, s);
        EXPECT_EQ(s.kingAttackCount[White], c.count) << c.what;
    }
}

// The factor only scales the danger table: the accumulators with K = 6 and K = 0 differ by exactly the
// danger entry of the count, the last entry for counts beyond it.
TEST_F(KingAttackTest, FactorZeroRemovesExactlyTheDanger) {
    const char* fens[] = {
        StartFen,
        "6k1/8/8/7Q/8/3B4/8/K7 w - - 0 1",
        "r1bq1rk1/pp3ppp/2n1pn2/3p4/2PP4/2NBPN2/PP3PPP/R2QK2R w KQ - 0 1",
        "3Q4/Q2Q4/1Q4Q1/4k3/1Q4Q1/5Q2/8/4K3 b - - 0 1",  // eight queens: a count far past the table
    };
    bool pastTable = false;
    for (const char* fen : fens) {
        Position p = parse(fen);
        PawnEntry pawns;
        EvalState withDanger, without;
        setFactor(6);
        terms(p, pawns, withDanger);
        const ScorePair danger[2] = {kingDanger(withDanger.kingAttackCount[White]),
                                     kingDanger(withDanger.kingAttackCount[Black])};
        setFactor(0);
        terms(p, pawns, without);
        for (int c = White; c <= Black; c++) {
            EXPECT_EQ(without.kingAttackCount[c], withDanger.kingAttackCount[c]) << fen;
            EXPECT_EQ(pairSub(withDanger.acc[c], without.acc[c]), danger[c]) << fen << " side " << c;
            pastTable |= withDanger.kingAttackCount[c] > 127;
        }
    }
    EXPECT_TRUE(pastTable);
}

}  // namespace
