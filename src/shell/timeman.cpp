// Time allocation for "go" and the engine clock.
#include "shell/timeman.h"

#include <chrono>
#include <cmath>

#include "board/position.h"
#include "search/driver.h"
#include "shell/gamecommands.h"
#include "shell/log.h"
#include "shell/options.h"

int timeFactorPercent = 500;
int clockSelect = 0;
double hardLimitSeconds = 1e30;
int searchTimeFactorPercent = 500;

constexpr double NoHardLimit = 1e30;
constexpr double MinHardLimit = 0.001;
// Keeps a factor from a tiny or degenerate divisor representable as an int.
constexpr double FactorBound = 1e6;

double clockSeconds(int selector) {
    using namespace std::chrono;
    double now = duration<double>(steady_clock::now().time_since_epoch()).count();
    return selector ? std::floor(now) : now;
}

static int factorFrom(double percent) {
    if (std::isnan(percent)) return 0;
    if (percent > FactorBound) percent = FactorBound;
    if (percent < -FactorBound) percent = -FactorBound;
    return int(percent);
}

// The clock of the side to move caps the hard deadline whatever the factor says; a clock at 0 (or
// one run out, read as 0) leaves the shortest deadline, and a kept factor must not stretch it.
static double clockCap(double timeLeft, double overhead) {
    double cap = timeLeft - overhead;
    return cap < MinHardLimit ? MinHardLimit : cap;
}

// A clock given beside a depth, a node limit or a move time still bounds the search: the game is
// lost when it runs out, whatever else the front end asked for.
static void capByGivenClock(double timeLeft, double overhead) {
    if (timeLeft > 0 && clockCap(timeLeft, overhead) < hardLimitSeconds)
        hardLimitSeconds = clockCap(timeLeft, overhead);
}

TimeBudget allocateTime(const SearchLimits& limits, int side) {
    // The overhead is time lost on the way to the front end; a negative one cannot give time back,
    // and would stretch every clock search without bound.
    const double overhead = moveOverheadMs > 0 ? moveOverheadMs * 0.001 : 0;
    const double timeLeft = side == White ? limits.wtime : limits.btime;
    const double increment = side == White ? limits.winc : limits.binc;
    hardLimitSeconds = NoHardLimit;

    TimeBudget budget = {MaxSearchDepth, NoTimeLimitSeconds};

    if (limits.depth > 0 || limits.infinite) {
        // Only "stop" ends an infinite search, so a clock beside it bounds nothing. A move time beside
        // a depth ends the search like the clock does: whichever limit comes first.
        if (!limits.infinite) {
            budget.maxDepth = limits.depth < MaxSearchDepth ? limits.depth : MaxSearchDepth;
            if (limits.movetime != 0) hardLimitSeconds = clockCap(limits.movetime, overhead);
            capByGivenClock(timeLeft, overhead);
        }
        searchTimeFactorPercent = timeFactorPercent;
        return budget;
    }

    if (limits.movetime != 0) {
        logPrintf("Time Left: %8.1f\n", limits.movetime);
        budget.seconds = limits.movetime;
        double cap = limits.movetime - overhead;
        hardLimitSeconds = cap < MinHardLimit ? MinHardLimit : cap;
        capByGivenClock(timeLeft, overhead);
        searchTimeFactorPercent = timeFactorPercent;
        return budget;
    }

    if (nodeLimit != ~uint64_t(0)) {
        capByGivenClock(timeLeft, overhead);
        searchTimeFactorPercent = timeFactorPercent;
        return budget;
    }

    hardLimitSeconds = clockCap(timeLeft, overhead);

    if (limits.movestogo != 0 || limits.depth < 0) {
        const int moves = limits.movestogo;
        // A negative count is no count at all; it must not reach the divisor. The sum is taken in
        // double: the largest count plus two does not fit an int.
        const double goal = timeLeft / (double(moves > 0 ? moves : 0) + 2);
        double most = 5 * goal < 0.5 * timeLeft ? 5 * goal : 0.5 * timeLeft;
        if (moves == 1) most *= 0.9;
        const double spare = goal - overhead;
        if (spare > 0) {
            timeFactorPercent = factorFrom(100 * (most - overhead) / spare);
            searchTimeFactorPercent = timeFactorPercent;
        } else {
            // Nothing left beyond the overhead: the factor means nothing for later searches.
            double percent = spare == 0 ? (most > overhead ? FactorBound : most < overhead ? -FactorBound : 0)
                                        : 100 * (most - overhead) / spare;
            searchTimeFactorPercent = factorFrom(percent);
        }
        logPrintf("We have %8.1f seconds to make %d moves = %8.1f goal\n", timeLeft, moves, spare);
        budget.seconds = spare > 0.005 ? spare : 0.005;
        return budget;
    }

    double base, f;
    if (increment > 0.00001) {
        base = (timeLeft - increment) / 30 + 0.95 * increment;
        f = timeLeft / increment + 2;
        if (f > 5) f = 5;
        searchTimeFactorPercent = factorFrom(100 * f);
        // A clock already below zero gives no factor worth keeping.
        if (timeLeft >= 0) timeFactorPercent = searchTimeFactorPercent;
    } else {
        base = (timeLeft - increment) * 0.02 + 0.95 * increment;
        f = 5;
        searchTimeFactorPercent = timeFactorPercent;
    }
    double goal = timeLeft / (1.1 * f);
    if (base < goal) goal = base;
    goal -= overhead;
    if (goal < 0.002) goal = 0.002;
    logPrintf("We have %8.1f seconds for the game.  %8.1f goal set\n", timeLeft, goal);
    budget.seconds = goal;
    return budget;
}

void startSearch(const SearchLimits& limits) {
    Position* root = &gameHistory[gamePly];
    TimeBudget budget = allocateTime(limits, sideToMove(*root));
    think(root, budget.seconds, budget.maxDepth, limits.searchMoves);
}
