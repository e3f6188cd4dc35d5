// Seeded random games: legal moves only, checks preferred half of the time so that evasions are common.
#include "support/randomplay.h"

#include <gtest/gtest.h>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"

void playRandomGames(const char* const* starts, int startCount, int games, int maxPlies, uint32_t seed,
                     const std::function<void(const Position&, std::mt19937&)>& visit) {
    // line has one slot more than the longest game, since the move at ply writes slot ply + 1.
    if (maxPlies > MaxRandomPlies) maxPlies = MaxRandomPlies;
    static Position line[MaxRandomPlies + 1];  // children point at their parents here
    std::mt19937 rng(seed);
    for (int g = 0; g < games; g++) {
        line[0] = Position{};
        EXPECT_TRUE(parseFen(line[0], starts[g % startCount])) << starts[g % startCount];
        for (int ply = 0; ply < maxPlies; ply++) {
            const Position& p = line[ply];
            visit(p, rng);
            Move all[MaxMoves], legal[MaxMoves], checks[MaxMoves];
            int n = generateAll(p, all), legalCount = 0, checkCount = 0;
            Position child;
            for (int i = 0; i < n; i++) {
                // The generator's moves may leave the mover's king attacked, so each is tried on
                // child first; the side is taken from p because the turn has passed in child.
                if (!makeMove(p, child, all[i]) || kingAttacked(child, sideToMove(p))) continue;
                legal[legalCount++] = all[i];
                if (kingAttacked(child, sideToMove(child))) checks[checkCount++] = all[i];
            }
            // Mate or stalemate ends the game early, after visit has seen the position.
            if (!legalCount) break;
            // Checking moves are in legal too, so the other half can still pick one. Without
            // checks no coin is drawn, which changes how many numbers a ply uses.
            Move m = (checkCount && rng() % 2) ? checks[rng() % checkCount] : legal[rng() % legalCount];
            makeMove(p, line[ply + 1], m);
            line[ply + 1].inCheck = kingAttacked(line[ply + 1], sideToMove(line[ply + 1]));
        }
    }
}
