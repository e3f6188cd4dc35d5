// Pieces: mobility, piece terms and the king-attack count, threats, outposts, blockades and pairs.
#include "eval/pieces.h"

void buildPieceTables() {}
void scorePieces(const Position&, EvalState&, int) {}
void scoreThreats(const Position&, EvalState&) {}
void scoreOutposts(const Position&, EvalState&) {}
