// Small helpers shared by the tests: a position from a FEN that must be accepted, and a move's text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "board/fen.h"

inline Position fromFen(const char* fen) {
    Position p{};
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    return p;
}

inline std::string text(Move m) {
    char buf[6];
    moveToText(m, buf);
    return buf;
}
