// Late-move reduction tables and the drawn-material key set.
#include <gtest/gtest.h>

#include <climits>

#include "board/fen.h"
#include "board/position.h"
#include "search/reductions.h"
#include "shell/options.h"

namespace {

// The reduction tables are globals built from redDepthThreshold, so a changed threshold has no
// effect until initSearchTables runs again. TearDown restores the threshold first and rebuilds
// afterwards; the other way round, later tests would find tables made with this test's value.
class ReductionsTest : public ::testing::Test {
protected:
    void SetUp() override { savedThreshold = redDepthThreshold; }
    void TearDown() override {
        redDepthThreshold = savedThreshold;
        initSearchTables();
    }
    int savedThreshold = 10;
};

// A row is described by steps in rising order of firstMove. The lists below start at move 1, so
// entry 0 of a row is not covered by them.
struct Step {
    int firstMove;  // first move number that gets the value
    int value;
};

// Checks a whole row against its steps: each value holds from its first move up to the next step.
static void expectRow(const int32_t* row, const Step* steps, int count, const char* what, int depth) {
    for (int i = 0; i < count; i++) {
        // A step ends just before the next one begins: in lateGentle the value 2 starts at move 4
        // and the next step at 8, so moves 4 to 7 must hold 2. The last step runs to the end of
        // the row.
        int last = i + 1 < count ? steps[i + 1].firstMove - 1 : ReductionMoves - 1;
        for (int n = steps[i].firstMove; n <= last; n++)
            ASSERT_EQ(row[n], steps[i].value) << what << " depth " << depth << " move " << n;
    }
}

// In all four shapes the first move of a step doubles from the second step on. The steep ones step
// earlier: move 6 gets 2 in lateGentle but 4 in lateSteep, and 0 in pvGentle but 2 in pvSteep.
const Step lateGentle[] = {{1, 0}, {4, 2}, {8, 4}, {16, 6}, {32, 8}, {64, 10}};
const Step lateSteep[] = {{1, 0}, {3, 2}, {6, 4}, {12, 6}, {24, 8}, {48, 10}};
const Step pvGentle[] = {{1, 0}, {7, 2}, {14, 3}, {28, 4}, {56, 5}, {112, 6}};
const Step pvSteep[] = {{1, 0}, {5, 2}, {10, 3}, {20, 4}, {40, 5}, {80, 6}};

TEST_F(ReductionsTest, DefaultThresholdSwitchesShapeAtDepthTen) {
    redDepthThreshold = 10;
    initSearchTables();
    // Depths 9 and 10 sit on either side of the switch: the steep shape begins at the threshold
    // itself, not one depth after it.
    for (int d : {2, 5, 9}) {
        expectRow(lateReductions[d], lateGentle, 6, "late", d);
        expectRow(pvReductions[d], pvGentle, 6, "pv", d);
    }
    for (int d : {10, 11, 50, 209}) {
        expectRow(lateReductions[d], lateSteep, 6, "late", d);
        expectRow(pvReductions[d], pvSteep, 6, "pv", d);
    }
}

TEST_F(ReductionsTest, ThresholdZeroAndHundredPickOneShape) {
    redDepthThreshold = 0;
    initSearchTables();
    // Depths 0 and 1 are left out because their rows hold zeros whatever the threshold is.
    for (int d : {2, 9, 99, 100, 209}) {
        expectRow(lateReductions[d], lateSteep, 6, "late", d);
        expectRow(pvReductions[d], pvSteep, 6, "pv", d);
    }
    redDepthThreshold = 100;
    initSearchTables();
    for (int d : {2, 10, 99}) {
        expectRow(lateReductions[d], lateGentle, 6, "late", d);
        expectRow(pvReductions[d], pvGentle, 6, "pv", d);
    }
    for (int d : {100, 209}) {
        expectRow(lateReductions[d], lateSteep, 6, "late", d);
        expectRow(pvReductions[d], pvSteep, 6, "pv", d);
    }
}

// setoption stores any int: the threshold is only compared with the depth, so every value builds.
TEST_F(ReductionsTest, ThresholdsOutsideTheListedRangeAreUsedAsSet) {
    // Negative thresholds list 2 as the first steep depth, as the rows below it are not reduced at
    // all. INT_MAX lists ReductionDepths, one past the last row, so the comparison below picks the
    // gentle shape for each tested depth.
    const struct {
        int threshold, firstSteepDepth;
    } cases[] = {{INT_MIN, 2}, {-7, 2}, {150, 150}, {INT_MAX, ReductionDepths}};
    for (const auto& c : cases) {
        redDepthThreshold = c.threshold;
        initSearchTables();
        for (int d : {2, 149, 150, 209}) {
            const bool steep = d >= c.firstSteepDepth;
            expectRow(lateReductions[d], steep ? lateSteep : lateGentle, 6, "late", d);
            expectRow(pvReductions[d], steep ? pvSteep : pvGentle, 6, "pv", d);
        }
    }
}

TEST_F(ReductionsTest, ShallowRowsAndMoveZeroStayUnreduced) {
    // With threshold 0 even depths 0 and 1 reach the steep shape, so their zeros show that these
    // rows are exempt and not merely below the switch.
    redDepthThreshold = 0;
    initSearchTables();
    for (int d = 0; d < ReductionDepths; d++) {
        EXPECT_EQ(lateReductions[d][0], 0);
        EXPECT_EQ(pvReductions[d][0], 0);
        EXPECT_EQ(lateReductions[d][1], 0);
        EXPECT_EQ(pvReductions[d][1], 0);
    }
    for (int d = 0; d < 2; d++)
        for (int n = 0; n < ReductionMoves; n++) {
            ASSERT_EQ(lateReductions[d][n], 0) << d << " " << n;
            ASSERT_EQ(pvReductions[d][n], 0) << d << " " << n;
        }
}

TEST(DrawnMaterial, InsufficientMaterialIsInTheSetAndAnythingMoreIsNot) {
    // This test does not use the fixture, so it builds the tables itself before asking about a
    // key.
    initSearchTables();
    // The kings stand on the same squares throughout, so only the added pieces decide. Two knights
    // against a bare king count as drawn, but two knights against one knight do not, and neither
    // does a bishop pair or bishop and knight against a bare king.
    const struct {
        const char* fen;
        bool drawn;
    } cases[] = {
        {"8/8/4k3/8/8/3K4/8/8 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/6N1 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/6n1 b - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/6B1 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/6b1 w - - 0 1", true},
        {"8/8/4k3/2n5/8/3K4/8/6N1 w - - 0 1", true},
        {"8/8/4k3/2b5/8/3K4/8/5B2 w - - 0 1", true},  // same-coloured bishops
        {"8/8/4k3/3b4/8/3K4/8/5B2 w - - 0 1", true},  // opposite-coloured bishops
        {"8/8/4k3/2b5/8/3K4/8/6N1 w - - 0 1", true},
        {"8/8/4k3/2n5/8/3K4/8/6B1 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/5NN1 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/8/5nn1 w - - 0 1", true},
        {"8/8/4k3/8/8/3K4/6P1/6N1 w - - 0 1", false},  // a pawn added
        {"8/8/4k3/8/8/3K4/8/5BB1 w - - 0 1", false},
        {"8/8/4k3/8/8/3K4/8/5BN1 w - - 0 1", false},
        {"8/8/4k3/8/8/3K4/8/6R1 w - - 0 1", false},
        {"8/8/4k3/2nn4/8/3K4/8/6N1 w - - 0 1", false},
    };
    for (const auto& c : cases) {
        Position p;
        parseFen(p, c.fen);
        // Only the material key is passed, not the squares, which is why bishops on the same and
        // on opposite colours must give the same answer.
        EXPECT_EQ(isDrawnMaterial(p.materialKey), c.drawn) << c.fen;
    }
}

}  // namespace
