// Small helpers shared by the tests: fixture positions, move text and reading back a captured log.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "board/fen.h"
#include "shell/log.h"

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

// Reads everything written to the temporary log file, closes it and puts the previous log back.
inline std::string takeCapturedLog(FILE* previous) {
    std::rewind(logFile);
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, logFile)) > 0) text.append(buf, n);
    std::fclose(logFile);
    logFile = previous;
    return text;
}
