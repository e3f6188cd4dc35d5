// King shelter, pawn storm and the walled-in king: fixtures at two king-safety factors, and a plain
// square-by-square rendering of the rules compared with the real terms on random positions.
#include <gtest/gtest.h>

#include "eval/shelter.h"
#include "shell/entry.h"
#include "shell/options.h"
#include "support/fixtures.h"
#include "support/randomplay.h"

namespace {

// Checks kingShelterTerms in two ways: against hand-worked opening and endgame values for chosen
// positions, and against PlainShelter, a loop over files and ranks, on positions from random
// games. The king-safety factor is a global from which the shelter and storm tables are built, so
// tests change it through setFactor, which also rebuilds the tables. The fixture notes the factor
// before each test and puts it back afterwards, so that one test's factor does not leak into the
// next.
class KingShelter : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initFileWindowMask(); }
    void SetUp() override { saved = kingSafetyAggressiveness; }
    void TearDown() override { setFactor(saved); }
    static void setFactor(int k) {
        kingSafetyAggressiveness = k;
        // Without this rebuild the tables would still hold the values of the previous factor.
        buildShelterTables();
    }
    int saved = 0;
};

struct Case {
    const char* what;
    const char* fen;
    // The side whose terms are asked for: the shelter of its own king plus the storm of its pawns
    // against the other king.
    int color;
    int opening, endgame;
};

void expectTerms(const Case* cases, int count) {
    for (int i = 0; i < count; i++) {
        const Case& c = cases[i];
        ScorePair v = kingShelterTerms(fromFen(c.fen), c.color);
        EXPECT_EQ(pairOpening(v), c.opening) << c.what;
        EXPECT_EQ(pairEndgame(v), c.endgame) << c.what;
    }
}

}  // namespace

// At factor 6 a shelter pawn on its second rank gives 2 * 6 * 27 = 324, or 648 on the king's own
// file. A pawn on its sixth rank storms for 2 * 6 * 45 = 540, one on its fifth for 2 * 6 * 13 =
// 156.
TEST_F(KingShelter, TermsAtFactorSix) {
    setFactor(6);
    const Case cases[] = {
        {"g2 in front of g1 counts twice", "k7/8/8/8/8/8/6P1/6K1 w - - 0 1", White, 648, 0},
        {"g1's shelter beside a storming g3", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", White, 648, 0},
        {"black g3 storms g1", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", Black, 540, 0},
        {"storm counts each pawn once, by its rank, only in the king's window",
         "k7/8/8/8/7p/4p1p1/8/6K1 w - - 0 1", Black, 540 + 156, 0},
        {"storm window of an a-file king reaches the c-file", "k7/8/8/8/8/2pp4/8/K7 b - - 0 1", Black, 540, 0},
        {"e1 takes the better g1 shelter", "k7/8/8/8/8/8/5PPP/4K3 w - - 0 1", White, 1296, 0},
        {"e8 takes the better g8 shelter", "4k3/5ppp/8/8/8/8/8/K7 b - - 0 1", Black, 1296, 0},
        {"d1 has no castled shelter", "k7/8/8/8/8/8/5PPP/3K4 w - - 0 1", White, 0, 0},
        {"e1 keeps its own better shelter, walled in", "k7/8/8/8/8/8/3PPP2/4K3 w - - 0 1", White, 1196, -180},
        {"h1 walled in by g2 and h2", "k7/8/8/8/8/8/6PP/7K w - - 0 1", White, 972 - 100, -180},
        {"h1 with h2 alone is not walled in", "k7/8/8/8/8/8/7P/7K w - - 0 1", White, 648, 0},
        {"h8 walled in by g7 and h7", "7k/6pp/8/8/8/8/8/K7 b - - 0 1", Black, 972 - 100, -180},
        {"a king off its back rank is never walled in", "k7/8/8/8/8/6PP/7K/8 w - - 0 1", White, 264 + 528, 0},
        {"initial position", StartFen, White, 1296 - 100, -180},
        {"initial position", StartFen, Black, 1296 - 100, -180},
    };
    expectTerms(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(KingShelter, FactorScalesShelterAndStormButNotTheWall) {
    setFactor(0);
    const Case zero[] = {
        {"shelter", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", White, 0, 0},
        {"storm", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", Black, 0, 0},
        {"walled in", "k7/8/8/8/8/8/6PP/7K w - - 0 1", White, -100, -180},
    };
    expectTerms(zero, 3);
    for (int r = 0; r < 8; r++) {
        EXPECT_EQ(shelterByRank[r], 0u);
        EXPECT_EQ(stormByRank[r], 0u);
    }
    // Half of factor 6, so the same pawns give half the values: 324 for the shelter and 270 for
    // the storm.
    setFactor(3);
    const Case three[] = {
        {"shelter", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", White, 324, 0},
        {"storm", "k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1", Black, 270, 0},
    };
    expectTerms(three, 2);
}

namespace {

// The rules as they read, square by square, in millipawns (opening, endgame).
struct PlainShelter {
    int k;  // king-safety factor

    static bool pawnAt(Bitboard pawns, int file, int rank) {
        // The bounds come before the shift because file 8 on rank 1 would otherwise read bit 16,
        // which is a3.
        return file >= 0 && file < 8 && rank >= 0 && rank < 8 && (pawns >> (rank * 8 + file) & 1);
    }
    static int ownRank(int c, int rank) { return c == White ? rank : 7 - rank; }

    int shelter(Bitboard pawns, int c, int kingFile) const {
        const int s[8] = {0, 27, 22, 10, 5, 0, 0, 0};
        // Keeps three files on the board: a king on the h-file looks at f, g and h. The doubling
        // below still follows the king's real file, not this centre.
        int centre = kingFile < 1 ? 1 : kingFile > 6 ? 6 : kingFile;
        int sum = 0;
        for (int f = centre - 1; f <= centre + 1; f++)
            for (int r = 0; r < 8; r++)
                if (pawnAt(pawns, f, r)) sum += (f == kingFile ? 2 : 1) * 2 * k * s[ownRank(c, r)];
        return sum;
    }

    void terms(const Position& p, int c, int& mg, int& eg) const {
        const int storm[8] = {6, 0, 0, 6, 13, 45, 0, 0};
        Bitboard pawns = p.pieces[c][Pawn];
        int king = kingSquare(p, c), enemyKing = kingSquare(p, c ^ 1);
        mg = shelter(pawns, c, king & 7);
        // Squares 4 and 60 are e1 and e8. Castling rights play no part, and the g-file shelter
        // counts only when it is better.
        if (king == (c == White ? 4 : 60)) {
            int castled = shelter(pawns, c, 6);
            if (castled > mg) mg = castled;
        }
        int centre = (enemyKing & 7) < 1 ? 1 : (enemyKing & 7) > 6 ? 6 : (enemyKing & 7);
        // The window lies around the enemy king, and here its own file is not doubled.
        for (int f = centre - 1; f <= centre + 1; f++)
            for (int r = 0; r < 8; r++)
                if (pawnAt(pawns, f, r)) mg += 2 * k * storm[ownRank(c, r)];
        eg = 0;
        if (ownRank(c, king >> 3) == 0) {
            int ahead = c == White ? 1 : 6;
            bool walled = true;
            // Files off the board are skipped, so a king on h1 is walled in by g2 and h2 alone.
            for (int f = (king & 7) - 1; f <= (king & 7) + 1; f++)
                if (f >= 0 && f < 8 && !pawnAt(pawns, f, ahead)) walled = false;
            // The factor does not enter here, so this penalty remains even at factor 0.
            if (walled) mg -= 100, eg -= 180;
        }
    }
};

const char* const randomStarts[] = {
    StartFen,
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 1",
    "r3k2r/1pp2p1p/p2p2p1/3Pp3/2P1P3/1P3P2/P5PP/R3K2R b KQkq - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/6K1 w - - 0 1",
    "2kr3r/ppp2ppp/8/8/8/8/PPP2PPP/2KR3R w - - 0 1",
};

}  // namespace

TEST_F(KingShelter, AgreesWithThePlainRulesOnRandomPositions) {
    for (int k : {6, 10}) {
        setFactor(k);
        PlainShelter plain{k};
        // The 5 is the length of randomStarts and must change with it.
        playRandomGames(randomStarts, 5, 40, 120, 4242 + k, [&](const Position& p, std::mt19937&) {
            // A failed ASSERT leaves only this callback, so later positions are skipped here to
            // keep one mismatch from repeating.
            if (HasFailure()) return;
            for (int c = White; c <= Black; c++) {
                int mg, eg;
                plain.terms(p, c, mg, eg);
                ScorePair v = kingShelterTerms(p, c);
                ASSERT_EQ(pairOpening(v), mg) << "factor " << k << " colour " << c;
                ASSERT_EQ(pairEndgame(v), eg) << "factor " << k << " colour " << c;
            }
        });
    }
}
