// Time allocation: depth limit, goal, hard-deadline factor and cap for each kind of "go".
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "board/types.h"
#include "shell/limits.h"
#include "shell/options.h"
#include "shell/timeman.h"

namespace {

constexpr double Huge = -1;  // expected hard limit: no clock applies
constexpr uint64_t NoNodeLimit = ~uint64_t(0);

struct Go {
    double wtime = 0, btime = 0, winc = 0, binc = 0;
    int movestogo = 0;
    double movetime = 0;
    int depth = 0;
    bool infinite = false;
    uint64_t nodes = NoNodeLimit;
};

struct Case {
    const char* name;
    Go go;
    int side;
    int overheadMs;
    int factorBefore;
    int maxDepth;
    double seconds;
    int factorAfter;      // timeFactorPercent kept for later searches
    int searchFactor;     // factor of this search
    double hardLimit;     // cap on the hard deadline, or Huge
    double hardDeadline;  // resulting hard deadline after the start
};

class TimeAllocation : public ::testing::Test {
protected:
    void SetUp() override {
        savedOverhead = moveOverheadMs;
        savedFactor = timeFactorPercent;
        savedNodeLimit = nodeLimit;
    }
    void TearDown() override {
        moveOverheadMs = savedOverhead;
        timeFactorPercent = savedFactor;
        nodeLimit = savedNodeLimit;
    }

    static TimeBudget run(const Go& go, int side, int overheadMs) {
        static SearchLimits limits;
        std::memset(&limits, 0, sizeof limits);
        limits.wtime = go.wtime;
        limits.btime = go.btime;
        limits.winc = go.winc;
        limits.binc = go.binc;
        limits.movestogo = go.movestogo;
        limits.movetime = go.movetime;
        limits.depth = go.depth;
        limits.infinite = go.infinite;
        nodeLimit = go.nodes;
        moveOverheadMs = overheadMs;
        return allocateTime(limits, side);
    }

    // The driver's rule for the hard deadline.
    static double hardDeadlineOf(const TimeBudget& b) {
        return std::fmin(searchTimeFactorPercent * 0.01 * b.seconds, hardLimitSeconds);
    }

    static void check(const Case& c) {
        SCOPED_TRACE(c.name);
        timeFactorPercent = c.factorBefore;
        TimeBudget b = run(c.go, c.side, c.overheadMs);
        EXPECT_EQ(b.maxDepth, c.maxDepth);
        EXPECT_NEAR(b.seconds, c.seconds, 1e-9 * std::fmax(1.0, c.seconds));
        EXPECT_EQ(timeFactorPercent, c.factorAfter);
        EXPECT_EQ(searchTimeFactorPercent, c.searchFactor);
        if (c.hardLimit == Huge)
            EXPECT_GT(hardLimitSeconds, 1e20);
        else
            EXPECT_NEAR(hardLimitSeconds, c.hardLimit, 1e-9);
        EXPECT_NEAR(hardDeadlineOf(b), c.hardDeadline, 1e-9 * std::fmax(1.0, c.hardDeadline));
    }

    int savedOverhead = 20;
    int savedFactor = 500;
    uint64_t savedNodeLimit = NoNodeLimit;
};

Go clock(double w, double b, double wi = 0, double bi = 0, int mtg = 0) {
    Go g;
    g.wtime = w;
    g.btime = b;
    g.winc = wi;
    g.binc = bi;
    g.movestogo = mtg;
    return g;
}

TEST_F(TimeAllocation, EachKindOfGo) {
    Go depth6 = clock(1, 0);
    depth6.depth = 6;
    Go deep = Go();
    deep.depth = 150;
    Go infinite = clock(60, 60);
    infinite.infinite = true;
    Go movetime = Go();
    movetime.movetime = 1;
    Go shortMovetime = clock(60, 60);
    shortMovetime.movetime = 0.01;
    Go movetimeBeyondClock = clock(2, 60);
    movetimeBeyondClock.movetime = 5;
    Go depthOtherClock = clock(0, 1);
    depthOtherClock.depth = 6;
    Go nodes = clock(60, 60);
    nodes.nodes = 5000;
    Go nodesNoClock = Go();
    nodesNoClock.nodes = 5000;
    Go depthAndMovetime = clock(60, 60);
    depthAndMovetime.depth = 6;
    depthAndMovetime.movetime = 1;
    Go negativeDepth = clock(10, 10);
    negativeDepth.depth = -1;

    const double inc = 59.0 / 30 + 0.95 - 0.02;
    const double twoMoves = 10.0 / 3 - 0.02;
    const Case cases[] = {
        {"clock without increment", clock(60, 60), White, 20, 500, 99, 1.18, 500, 500, 59.98, 5.9},
        {"clock with increment", clock(60, 60, 1, 1), White, 20, 500, 99, inc, 500, 500, 59.98, 5 * inc},
        {"increment sets the factor", clock(10, 0, 5, 0), White, 20, 500, 99, 10 / 4.4 - 0.02, 400, 400, 9.98,
         4 * (10 / 4.4 - 0.02)},
        {"Black's clock", clock(1, 10, 0, 5), Black, 20, 500, 99, 10 / 4.4 - 0.02, 400, 400, 9.98,
         4 * (10 / 4.4 - 0.02)},
        {"moves to go", clock(30, 0, 0, 0, 10), White, 20, 500, 99, 2.48, 503, 503, 29.98, 5.03 * 2.48},
        {"one move to go", clock(10, 0, 0, 0, 1), White, 20, 500, 99, twoMoves, 135, 135, 9.98, 1.35 * twoMoves},
        // The largest count (also what a count beyond an int is read as) must not overflow the divisor.
        {"largest moves to go", clock(30, 0, 0, 0, INT_MAX), White, 20, 500, 99, 0.005, 500, 99, 29.98, 0.00495},
        {"nothing at all", Go(), White, 20, 500, 99, 0.002, 500, 500, 0.001, 0.001},
        // A clock given beside a depth or a node limit still bounds the search; without one, nothing does.
        {"depth capped by the clock", depth6, White, 20, 500, 6, 31622400, 500, 500, 0.98, 0.98},
        {"depth beside the other side's clock", depthOtherClock, White, 20, 500, 6, 31622400, 500, 500, Huge,
         5 * 31622400.0},
        {"depth above 99", deep, White, 20, 500, 99, 31622400, 500, 500, Huge, 5 * 31622400.0},
        // A move time beside a depth bounds it as a clock does.
        {"depth capped by the move time", depthAndMovetime, White, 20, 500, 6, 31622400, 500, 500, 0.98, 0.98},
        // Only "stop" ends an infinite search: the clock beside it is not the front end's limit.
        {"infinite", infinite, White, 20, 135, 99, 31622400, 135, 135, Huge, 1.35 * 31622400},
        {"move time", movetime, White, 20, 500, 99, 1, 500, 500, 0.98, 0.98},
        {"move time beyond the clock", movetimeBeyondClock, White, 20, 500, 99, 5, 500, 500, 1.98, 1.98},
        {"move time below the overhead", shortMovetime, White, 20, 500, 99, 0.01, 500, 500, 0.001, 0.001},
        {"node limit capped by the clock", nodes, White, 20, 400, 99, 31622400, 400, 400, 59.98, 59.98},
        {"node limit without a clock", nodesNoClock, White, 20, 400, 99, 31622400, 400, 400, Huge, 4 * 31622400.0},
        {"negative depth", negativeDepth, White, 20, 500, 99, 4.98, 100, 100, 9.98, 4.98},
        {"goal below the overhead", clock(0.1, 0, 0, 0, 10), White, 20, 500, 99, 0.005, 500, -185, 0.08,
         -0.00925},
        {"goal equal to the overhead", clock(0, 0, 0, 0, 5), White, 0, 400, 99, 0.005, 400, 0, 0.001, 0},
        // A negative overhead counts as none: it must not stretch the goal beyond the clock.
        {"negative overhead", clock(60, 60), White, INT_MIN, 500, 99, 1.2, 500, 500, 60, 6},
        {"negative overhead with a move time", movetime, White, -40, 500, 99, 1, 500, 500, 1, 1},
        {"kept factor and a clock at zero", clock(0, 60), White, 20, 10100, 99, 0.002, 10100, 10100, 0.001, 0.001},
        {"kept factor capped by the clock", clock(60, 60), White, 20, 10100, 99, 1.18, 10100, 10100, 59.98,
         59.98},
        {"kept factor capped by the move time", movetime, White, 20, 135, 99, 1, 135, 135, 0.98, 0.98},
    };
    for (const Case& c : cases) check(c);
}

TEST_F(TimeAllocation, FactorCarriesOverOnlyFromSoundCases) {
    timeFactorPercent = 500;
    run(clock(10, 0, 5, 0), White, 20);
    EXPECT_EQ(timeFactorPercent, 400);
    run(clock(60, 60), White, 20);
    EXPECT_EQ(searchTimeFactorPercent, 400);  // the second "go" keeps what the first computed

    run(clock(0.1, 0, 0, 0, 10), White, 20);
    EXPECT_EQ(searchTimeFactorPercent, -185);
    run(clock(60, 60), White, 20);
    EXPECT_EQ(searchTimeFactorPercent, 400);  // the degenerate factor was not kept

    run(clock(-5, 0, 1, 0), White, 20);  // a clock already run out
    run(clock(60, 60), White, 20);
    EXPECT_EQ(searchTimeFactorPercent, 400);
}

TEST(Clock, WholeSecondSelectorTruncates) {
    double whole = clockSeconds(1);
    EXPECT_EQ(whole, std::floor(whole));
    double a = clockSeconds(0), b = clockSeconds(0);
    EXPECT_LE(a, b);
}

}  // namespace
