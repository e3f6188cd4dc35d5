// The limits of one "go" command.
#pragma once

#include <cstdint>

struct SearchLimits {
    double wtime;    // seconds
    double btime;
    double winc;
    double binc;
    int movestogo;
    double movetime;  // seconds
    int depth;
    bool infinite;
    char searchMoves[8192];  // each move word followed by one blank
};

extern SearchLimits searchLimits;  // the last "go"
extern uint64_t nodeLimit;         // all ones: no limit
extern int pondering;              // set by "go ponder", cleared by "ponderhit"
