// King and pawn against king: one bit per position, set when the side with the pawn wins.
#pragma once

#include <cstdint>

constexpr int KpkPositions = 24 * 64 * 64 * 2;  // pawn squares a-d x strong king x weak king x mover

extern uint8_t kpkBitbase[KpkPositions / 8];

// Builds the bitbase by retrograde analysis of every king-and-pawn-against-king position. The
// first call does the work; later calls return at once.
void initKPK();

// Squares in the probe frame (the pawn moves towards rank 1); files e-h are mirrored here.
// A pawn off ranks 2-7 of the frame cannot stand there and reads as not won.
bool probeKPK(int strongKing, int pawn, int weakKing, bool strongToMove);
