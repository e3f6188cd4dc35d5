// orvend-perft: counts the legal move tree of a FEN to a depth, split by root move, to check the move generator.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "board/attacks.h"
#include "board/fen.h"
#include "perft.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: orvend-perft \"<FEN>\" <depth>\n");
        return 2;
    }
    char* end = nullptr;
    const long depth = std::strtol(argv[2], &end, 10);
    // end == argv[2] catches text without digits and *end catches a tail as in "5x". A number too
    // large for long comes back as LONG_MAX or LONG_MIN and fails the range test.
    if (end == argv[2] || *end != '\0' || depth < 1 || depth > 30) {
        std::fprintf(stderr, "orvend-perft: depth must be a whole number from 1 to 30, not \"%s\"\n", argv[2]);
        return 2;
    }
    initBoard();
    Position root;
    if (!parseFen(root, argv[1])) {
        std::fprintf(stderr, "orvend-perft: not a playable position: \"%s\"\n", argv[1]);
        return 2;
    }

    Move moves[MaxMoves];
    const int n = generateAll(root, moves);
    // Taken from root, since in child the other side is to move.
    const int mover = sideToMove(root);
    uint64_t total = 0;
    Position child;
    for (int i = 0; i < n; ++i) {
        if (!makeMove(root, child, moves[i]) || kingAttacked(child, mover)) continue;
        // The root move uses up one ply. At depth 1 perftCount gets 0 and returns 1, so total is
        // the number of legal moves, 20 from the usual starting position.
        const uint64_t count = perftCount(child, int(depth) - 1);
        char text[6];
        moveToText(moves[i], text);
        std::printf("%s: %" PRIu64 "\n", text, count);
        total += count;
    }
    // A root without legal moves prints only this line, with 0.
    std::printf("nodes %" PRIu64 "\n", total);
    return 0;
}
