// Test entry: builds the engine's tables once, then runs every test of the executable.
#include <gtest/gtest.h>

#include "board/attacks.h"
#include "eval/psqt.h"
#include "shell/entry.h"

int main(int argc, char** argv) {
    initBoard();
    initPieceSquareTables();
    initFileWindowMask();  // the king shelter reads it; the engine builds it at start-up
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
