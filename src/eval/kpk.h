// King and pawn against king: one bit per position, set when the side with the pawn wins.
#pragma once

#include <cstdint>

extern uint8_t kpkBitbase[24576];

// Squares in the probe frame (the pawn moves towards rank 1); files e-h are mirrored here.
bool probeKPK(int strongKing, int pawn, int weakKing, bool strongToMove);
