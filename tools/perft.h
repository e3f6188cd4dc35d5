// Perft node counting over the engine's own generator, copy-make and king-attack test.
#pragma once

#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"

// Leaf positions reachable in depth plies by legal moves; a move is legal when, once made,
// the mover's king is not attacked.
inline uint64_t perftCount(const Position& p, int depth) {
    if (depth <= 0) return 1;
    Move moves[MaxMoves];
    const int n = generateAll(p, moves);
    const int mover = sideToMove(p);
    uint64_t nodes = 0;
    Position child;
    for (int i = 0; i < n; ++i) {
        if (!makeMove(p, child, moves[i]) || kingAttacked(child, mover)) continue;
        nodes += depth == 1 ? 1 : perftCount(child, depth - 1);
    }
    return nodes;
}
