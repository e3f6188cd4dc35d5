// Piece-square table entries, their mirror symmetry and the phase-scaled piece values.
#include <gtest/gtest.h>

#include "eval/psqt.h"

namespace {

// Maps a lower-case square name to its index, a1 = 0 and h8 = 63, so "g1" gives 6 + 8 * 0 = 6. The
// name isn't checked.
int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

}  // namespace

TEST(PieceSquareTable, SampleEntries) {
    struct Case {
        int type;
        const char* square;
        int opening;
        int endgame;
    };
    // Expected values are written as material plus a square term, in tenths of a centipawn: the
    // knight on a8 comes to 3500 - 1650 = 1850 and 3900 - 480 = 3420. The king rows have no
    // material part.
    const Case whiteCases[] = {
        {Knight, "g1", 3500 - 360, 3900 - 144},
        {Knight, "a8", 3500 - 55 * 30, 3900 - 40 * 12},
        {Knight, "e5", 3500 + 150, 3900 + 60},
        {Bishop, "d4", 3600 + 140, 4000 + 42},
        {Bishop, "c1", 3600 - 112, 4000 - 42},
        {Rook, "d7", 5000 + 96, 6200 + 24},
        {Rook, "a1", 5000 - 64, 6200},
        {Queen, "e4", 9800 + 126, 11800 + 126},
        {Queen, "h5", 9800 - 84, 11800 - 84},
        {Queen, "c6", 9800 + 70, 11800 + 70},
        {King, "g1", 0, -960},
        {King, "e1", -450, -768},
        {King, "d5", -738, 0},
        {Pawn, "a7", 800 - 90, 1050 + 90},
        {Pawn, "d5", 800 + 180, 1050 + 10},
        {Pawn, "e4", 800 + 140, 1050 - 10},
        {Pawn, "h2", 800 - 125, 1050 + 20},
        {Pawn, "c3", 800 + 40, 1050 - 10},
        {Pawn, "d1", 800, 1050},  // back ranks carry only the material
        {Pawn, "b8", 800, 1050},
    };
    for (const Case& c : whiteCases) {
        ScorePair entry = pieceSquareTable[White][c.type][sq(c.square)];
        EXPECT_EQ(pairOpening(entry), c.opening) << c.type << " " << c.square;
        EXPECT_EQ(pairEndgame(entry), c.endgame) << c.type << " " << c.square;
    }
    // Black entries carry the opposite sign: g8 mirrors g1, whose values are 3140 and 3756.
    EXPECT_EQ(pieceSquareTable[Black][Knight][sq("g8")], makePair(-3140, -3756));
}

TEST(PieceSquareTable, BlackMirrorsWhiteAndUnusedRowsAreZero) {
    for (int s = 0; s < 64; ++s) {
        for (int t = Pawn; t <= King; ++t) {
            ScorePair white = pieceSquareTable[White][t][s];
            // XOR with 56 flips the rank and keeps the file (g1 = 6 becomes g8 = 62); XOR with 7
            // below flips the file instead.
            ScorePair black = pieceSquareTable[Black][t][s ^ 56];
            EXPECT_EQ(pairAdd(white, black), 0u) << t << " " << s;
            // Left and right are alike on every table.
            EXPECT_EQ(white, pieceSquareTable[White][t][s ^ 7]) << t << " " << s;
        }
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(pieceSquareTable[c][0][s], 0u);
            EXPECT_EQ(pieceSquareTable[c][7][s], 0u);
        }
    }
}

TEST(PieceSquareTable, InitialPositionSumsToZeroAndRebuildIsStable) {
    ScorePair sum = 0;
    // Pieces by file from a to h, so f alone indexes White's back rank and 56 + f Black's.
    const int backRank[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int f = 0; f < 8; ++f) {
        sum = pairAdd(sum, pieceSquareTable[White][backRank[f]][f]);
        sum = pairAdd(sum, pieceSquareTable[White][Pawn][8 + f]);
        sum = pairAdd(sum, pieceSquareTable[Black][Pawn][48 + f]);
        sum = pairAdd(sum, pieceSquareTable[Black][backRank[f]][56 + f]);
    }
    EXPECT_EQ(sum, 0u);
    // Read before the second initialisation, so a rebuild that added to the old contents instead
    // of replacing them would show up here.
    ScorePair sample = pieceSquareTable[Black][Queen][sq("d8")];
    initPieceSquareTables();
    EXPECT_EQ(pieceSquareTable[Black][Queen][sq("d8")], sample);
}

TEST(PieceSquareTable, PairMulMultipliesEachLane) {
    // Mixed signs matter: a negative product in one lane must not disturb the other.
    ScorePair p = pairMul(makePair(30, 12), makePair(-55, -40));
    EXPECT_EQ(pairOpening(p), -1650);
    EXPECT_EQ(pairEndgame(p), -480);
    p = pairMul(makePair(-7, 9), makePair(-3, -100));
    EXPECT_EQ(pairOpening(p), 21);
    EXPECT_EQ(pairEndgame(p), -900);
}

TEST(PhasePieceValues, EndRowsAndMidpoint) {
    // These are the material pairs divided by ten, endgame lane at phase 0 and opening lane at
    // phase 96. The king is 10000 in both rows although its material pair is zero.
    const int endgameRow[7] = {0, 105, 390, 425, 620, 1180, 10000};
    const int openingRow[7] = {0, 80, 350, 375, 500, 980, 10000};
    for (int t = 0; t < 7; ++t) {
        EXPECT_EQ(phasePieceValues[0][t], endgameRow[t]) << t;
        EXPECT_EQ(phasePieceValues[96][t], openingRow[t]) << t;
    }
    // (48 * 1050 + 48 * 800) / 960 is 92.5, so this pins truncation rather than rounding up.
    EXPECT_EQ(phasePieceValues[48][Pawn], 92);
    EXPECT_EQ(phasePieceValues[50][Knight], (46 * 3900 + 50 * 3500) / 960);
    EXPECT_EQ(phasePieceValues[7][King], 10000);
}

TEST(PieceValues, MaterialPairs) {
    EXPECT_EQ(pieceValues[Pawn], makePair(800, 1050));
    EXPECT_EQ(pieceValues[Bishop], makePair(3600, 4000));
    EXPECT_EQ(pieceValues[Queen], makePair(9800, 11800));
    EXPECT_EQ(pieceValues[King], 0u);
}
