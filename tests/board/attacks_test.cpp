// Attack tables: slider lookups against a slow ray walk, leaper and line geometry, between sets, pawn check sources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "board/attacks.h"

namespace {

const int DiagonalSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
const int StraightSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Reference: walk each ray square by square until the first occupied square, which is included.
Bitboard walkRays(int sq, Bitboard occupancy, const int (*steps)[2]) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        int r = rankOf(sq) + steps[d][0], f = fileOf(sq) + steps[d][1];
        for (; r >= 0 && r < 8 && f >= 0 && f < 8; r += steps[d][0], f += steps[d][1]) {
            set |= bit(r * 8 + f);
            if (occupancy & bit(r * 8 + f)) break;
        }
    }
    return set;
}

int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

}  // namespace

TEST(SliderAttacks, MatchRayWalkOnRandomOccupanciesForEverySquare) {
    std::mt19937_64 rng(20240611);
    for (int s = 0; s < 64; s++) {
        for (int i = 0; i < 1500; i++) {
            // Mix sparse and dense boards; the square itself and edge squares are often occupied too.
            Bitboard occupancy = rng();
            if (i % 3 == 1) occupancy &= rng();
            if (i % 3 == 2) occupancy &= rng() & rng();
            ASSERT_EQ(bishopAttacks(s, occupancy), walkRays(s, occupancy, DiagonalSteps))
                << "square " << s << " occupancy " << std::hex << occupancy;
            ASSERT_EQ(rookAttacks(s, occupancy), walkRays(s, occupancy, StraightSteps))
                << "square " << s << " occupancy " << std::hex << occupancy;
            ASSERT_EQ(queenAttacks(s, occupancy), bishopAttacks(s, occupancy) | rookAttacks(s, occupancy));
        }
    }
}

TEST(SliderAttacks, EveryRelevantSubsetOfEverySquare) {
    // The squares' regions lie end to end in one table, so a collision within a region or an overlap
    // with the next one only shows when every subset of every mask is read back after the build. The
    // magic lookup is read too where the packed one answers for the program.
    for (int s = 0; s < 64; s++) {
        Bitboard subset = 0;
        do {
            ASSERT_EQ(rookAttacks(s, subset), walkRays(s, subset, StraightSteps)) << s;
            ASSERT_EQ(magicAttacks(rookMagics[s], subset), walkRays(s, subset, StraightSteps)) << s;
            subset = (subset - rookMasks[s]) & rookMasks[s];
        } while (subset);
        do {
            ASSERT_EQ(bishopAttacks(s, subset), walkRays(s, subset, DiagonalSteps)) << s;
            ASSERT_EQ(magicAttacks(bishopMagics[s], subset), walkRays(s, subset, DiagonalSteps)) << s;
            subset = (subset - bishopMasks[s]) & bishopMasks[s];
        } while (subset);
    }
}

TEST(SliderAttacks, KnownValues) {
    EXPECT_EQ(rookAttacks(sq("a1"), 0), 0x01010101010101feULL);
    EXPECT_EQ(bishopAttacks(sq("a1"), 0), 0x8040201008040200ULL);
    EXPECT_EQ(rookAttacks(sq("a1"), bit(sq("a3")) | bit(sq("c1"))),
              bit(sq("a2")) | bit(sq("a3")) | bit(sq("b1")) | bit(sq("c1")));
    // Blockers outside the mask (the far edge, the square itself) change nothing.
    EXPECT_EQ(rookAttacks(sq("a1"), bit(sq("a8")) | bit(sq("h1")) | bit(sq("a1"))), 0x01010101010101feULL);
    EXPECT_EQ(rookMasks[sq("a1")], 0x000101010101017eULL);
    EXPECT_EQ(bishopMasks[sq("d4")], 0x0040221400142200ULL);
}

TEST(LeaperTables, MatchBoardGeometry) {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int dr = std::abs(rankOf(a) - rankOf(b)), df = std::abs(fileOf(a) - fileOf(b));
            bool knight = (dr == 1 && df == 2) || (dr == 2 && df == 1);
            bool king = a != b && dr <= 1 && df <= 1;
            ASSERT_EQ((knightAttacks[a] & bit(b)) != 0, knight) << a << " " << b;
            ASSERT_EQ((kingAttacks[a] & bit(b)) != 0, king) << a << " " << b;
        }
    }
    EXPECT_EQ(knightAttacks[sq("a1")], bit(sq("b3")) | bit(sq("c2")));
}

TEST(LineTables, EmptyBoardRaysPlusTheSquare) {
    for (int s = 0; s < 64; s++) {
        EXPECT_EQ(bishopLines[s], walkRays(s, 0, DiagonalSteps) | bit(s));
        EXPECT_EQ(rookLines[s], walkRays(s, 0, StraightSteps) | bit(s));
        EXPECT_EQ(queenLines[s], bishopLines[s] | rookLines[s]);
    }
}

TEST(LineTables, BetweenIsTheOpenSegmentOfACommonLine) {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            // Each of two squares on a line sees the other as its blocker; the shared part is the segment.
            Bitboard expected = 0;
            if (a != b && (rookLines[a] & bit(b)))
                expected = walkRays(a, bit(b), StraightSteps) & walkRays(b, bit(a), StraightSteps);
            else if (a != b && (bishopLines[a] & bit(b)))
                expected = walkRays(a, bit(b), DiagonalSteps) & walkRays(b, bit(a), DiagonalSteps);
            ASSERT_EQ(between[a][b], expected) << a << " " << b;
        }
    }
    EXPECT_EQ(between[sq("a1")][sq("h8")], 0x0040201008040200ULL);
    EXPECT_EQ(between[sq("a1")][sq("b3")], 0u);
    EXPECT_EQ(between[sq("e4")][sq("e4")], 0u);
}

TEST(PawnCheckSources, SinglePushesAnywhereAndDoublePushesFromTheStartRank) {
    EXPECT_EQ(pawnCheckSources[Black][sq("e5")],
              bit(sq("d2")) | bit(sq("f2")) | bit(sq("d3")) | bit(sq("f3")));
    for (int king = White; king <= Black; king++) {
        const int pawn = king ^ 1;
        const int push = pawn == White ? 8 : -8;
        for (int k = 0; k < 64; k++) {
            Bitboard expected = 0;
            for (int s = 0; s < 64; s++) {
                int single = s + push, twice = s + 2 * push;
                if (single >= 0 && single < 64 && (pawnAttacksOf(pawn, bit(single)) & bit(k))) expected |= bit(s);
                if ((startRank[pawn] & bit(s)) && (pawnAttacksOf(pawn, bit(twice)) & bit(k))) expected |= bit(s);
            }
            ASSERT_EQ(pawnCheckSources[king][k], expected) << "king colour " << king << " square " << k;
        }
    }
}

TEST(InitBoard, SecondCallKeepsTheTables) {
    const MagicEntry before = rookMagics[sq("a1")];
    initBoard();
    EXPECT_EQ(rookMagics[sq("a1")].multiplier, before.multiplier);
    EXPECT_EQ(rookAttacks(sq("a1"), bit(sq("a3"))), bit(sq("a2")) | bit(sq("a3")) | 0xfeULL);
}
