// Time allocation: turns the limits of a "go" into a depth limit, a time goal and the hard-deadline factor.
#pragma once

#include "shell/limits.h"

extern int timeFactorPercent;  // hard deadline in per cent of the goal
extern int clockSelect;        // non-zero: whole-second clock

// Upper bound, in seconds after the search start, for the hard deadline of the current search:
// never beyond the clock left (or the move time) minus the move overhead. Huge when no clock applies.
extern double hardLimitSeconds;
// Hard-deadline factor for the current search only (timeFactorPercent unless a degenerate case applies).
extern int searchTimeFactorPercent;

// Wall clock in seconds (truncated to whole seconds for a non-zero selector).
double clockSeconds(int selector);

struct TimeBudget {
    int maxDepth;
    double seconds;
};

// Computes the budget for the side to move (0 White, 1 Black); may change timeFactorPercent.
TimeBudget allocateTime(const SearchLimits& limits, int side);

// Allocates time for the current game position and runs the search; returns after "bestmove".
void startSearch(const SearchLimits& limits);
