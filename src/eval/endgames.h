// Exact evaluators of a few endings, each returning a White-relative centipawn value.
#pragma once

#include "board/position.h"

int evalKBNK(const Position& p);
int evalKBPK(const Position& p);
int evalKNPK(const Position& p);
int evalKPK(const Position& p);
