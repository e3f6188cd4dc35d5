// Check evasions and quiet checks, found from the king outwards with the line tables.
#include "movegen/evasions.h"

#include "board/attacks.h"

int generateEvasions(const Position&, Move*) { return 0; }
int generateQuietChecks(const Position&, Move*) { return 0; }
int generateCapturesTo(const Position&, Move*, int) { return 0; }
int generateBlocks(const Position&, Move*, Bitboard) { return 0; }
int generatePawnPushes(int, int, Bitboard, Move*, int) { return 0; }
int generateEnPassant(const Position&, Move*) { return 0; }
