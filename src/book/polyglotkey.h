// The Polyglot hash key of a position, under which opening books in that format file its moves.
#pragma once

#include <cstdint>

#include "board/position.h"

constexpr int PolyglotRandomCount = 781;
extern const uint64_t polyglotRandom64[PolyglotRandomCount];

uint64_t polyglotKey(const Position& p);
