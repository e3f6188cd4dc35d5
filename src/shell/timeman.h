// Time allocation: turns the limits of a "go" into a depth limit, a time goal and the hard-deadline factor.
#pragma once

#include "shell/limits.h"

// Hard deadline in per cent of the goal. 500 at start; kept from one "go" to the next, changed only
// by the movestogo (and negative depth) case and the increment case.
extern int timeFactorPercent;
extern int clockSelect;  // non-zero: whole-second clock

// The hard deadline of the current search is
//     hardDeadline = searchStart + min(searchTimeFactorPercent * 0.01 * seconds, hardLimitSeconds)
// where seconds is the goal handed to think. allocateTime sets both values for every "go":
//   hardLimitSeconds        - the clock cases (time left T for the side to move, 0 when not given):
//                             max(T - overhead, 0.001); "go movetime N": max(N - overhead, 0.001);
//                             "go depth", "go nodes" and "go movetime" with a positive T beside them:
//                             no later than the clock cap max(T - overhead, 0.001); otherwise
//                             ("go infinite", or no clock) huge, so only the factor counts.
//   searchTimeFactorPercent - timeFactorPercent, except when the movestogo formulas meet a goal at or
//                             below the overhead (or the increment case a negative clock): then the
//                             factor computed for this search, which timeFactorPercent does not keep.
extern double hardLimitSeconds;
extern int searchTimeFactorPercent;

constexpr double NoTimeLimitSeconds = 31622400.0;  // 366 days: the goal of searches without a clock
constexpr int MaxSearchDepth = 99;

// Wall clock in seconds (truncated to whole seconds for a non-zero selector).
double clockSeconds(int selector);

struct TimeBudget {
    int maxDepth;
    double seconds;
};

// Computes the budget for the side to move (0 White, 1 Black); sets hardLimitSeconds and
// searchTimeFactorPercent and may change timeFactorPercent.
TimeBudget allocateTime(const SearchLimits& limits, int side);

// Allocates time for the current game position and runs the search; returns after "bestmove".
void startSearch(const SearchLimits& limits);
