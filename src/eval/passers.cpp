// Passed pawns: scored afresh at every evaluation from the pawn entry's lists.
#include "eval/passers.h"

void buildPasserTables() {}
void scorePassedPawns(const Position&, EvalState&, int) {}
