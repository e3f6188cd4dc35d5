// King and pawn against king: one bit per position, set when the side with the pawn wins.
#include "eval/kpk.h"

uint8_t kpkBitbase[24576];

bool probeKPK(int, int, int, bool) { return false; }
