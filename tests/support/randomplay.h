// Seeded random games for tests that want many varied positions, checks among them.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "board/position.h"

constexpr int MaxRandomPlies = 200;  // longest game playRandomGames plays

// Plays `games` games of at most maxPlies half-moves from the starts in turn, choosing a checking move
// half of the time when there is one, and calls visit on every position reached before its move is
// chosen. visit may draw from the same generator; the games are fixed by the seed.
void playRandomGames(const char* const* starts, int startCount, int games, int maxPlies, uint32_t seed,
                     const std::function<void(const Position&, std::mt19937&)>& visit);
