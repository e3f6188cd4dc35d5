// Pawn structure: the terms' counts on small fixtures, passed pawns and candidates, colour symmetry of the
// whole entry, and a plain square-by-square rendering of the rules compared with the bitboard code.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/pawns.h"
#include "eval/shelter.h"
#include "shell/entry.h"
#include "shell/options.h"
#include "support/fixtures.h"
#include "support/randomplay.h"

namespace {

class PawnStructure : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        initFileWindowMask();
        buildPawnTables();
        buildShelterTables();
    }
};

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

Bitboard squares(std::initializer_list<const char*> names) {
    Bitboard b = 0;
    for (const char* n : names) b |= bit(sq(n));
    return b;
}

PawnStructureCounts countsOf(const Position& p, int c) {
    Bitboard own = p.pieces[c][Pawn], enemy = p.pieces[c ^ 1][Pawn];
    return pawnStructureCounts(c, own, enemy, passedPawns(c, own, enemy));
}

// The same pawns and kings seen from the other side: ranks flipped and colours swapped.
Position mirrored(const Position& p) {
    Position m{};
    for (int c = White; c <= Black; c++)
        for (int t = 0; t < 7; t++) m.pieces[c][t] = __builtin_bswap64(p.pieces[c ^ 1][t]);
    return m;
}

const char* const randomStarts[] = {
    StartFen,
    "r1bqk2r/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQK2R w KQkq - 0 1",
    "4k3/pp3ppp/2p1p3/3p4/3P1P2/2P1P3/PP4PP/4K3 w - - 0 1",
    "r3k2r/1pp2p1p/p2p2p1/3Pp3/2P1P3/1P3P2/P5PP/R3K2R b KQkq - 0 1",
    "6k1/5p2/1p2p1p1/p2pP2p/P2P3P/1P4P1/5P2/6K1 w - - 0 1",
    "2k5/ppp5/8/3P4/1P6/8/5PPP/6K1 w - - 0 1",
};

}  // namespace

TEST_F(PawnStructure, CountsOfSmallFixtures) {
    struct Case {
        const char* what;
        const char* fen;
        int color;
        PawnStructureCounts want;  // candidateValue not compared here
    };
    const Case cases[] = {
        // a2 a3 and c2 flank b2: every pawn is connected, none is isolated or doubled.
        {"a2 b2 c2", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", White, {0x07, 0, 4, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
        // The a3 pawn is the front pawn of the doubled file; neither pawn is connected.
        {"a2 a3", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", White, {0x01, 1, 2, 0, 2, 0, 1, 0, 0, 0, 0, 0}},
        // The black pawn on c7 faces the isolated c2 pawn; a2 is isolated on a file without one.
        {"isolated faced and open", "4k3/2p5/8/8/8/8/P1P5/4K3 w - - 0 1", White,
         {0x05, 0, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        // b3 fronts the doubled b-file: c3 beside it does not connect it, only a defender would.
        {"front pawn needs a defender", "4k3/8/8/8/8/1PP5/1P6/4K3 w - - 0 1", White,
         {0x06, 1, 6, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        // d3 cannot be defended, e5 attacks its stop square and nothing stands ahead on the d-file.
        {"backward, open ahead", "4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", White,
         {0x0c, 0, 4, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
        // The same, but d6 closes the file ahead of the stop square.
        // ... and d6 makes c4 a candidate instead of a passed pawn.
        {"backward, closed ahead", "4k3/8/3p4/4p3/2P5/3P4/8/4K3 w - - 0 1", White,
         {0x0c, 0, 4, 0, 0, 0, 0, 1, 1, 0, squares({"c4"}), 0}},
        // A black pawn on the stop square holds it without attacking it: no extra penalty.
        {"backward, stop square held", "4k3/8/8/8/2Pp4/3P4/8/4K3 w - - 0 1", White,
         {0x0c, 0, 4, 0, 0, 0, 0, 1, 1, 0, 0, 0}},
        // d5 stands ahead of d3, which c2 attacks: it has outrun its support and is not backward.
        {"ahead of own attack", "4k3/4p3/8/3P4/8/8/2P5/4K3 w - - 0 1", White,
         {0x0c, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        // An own pawn on the stop square does not close it: only own pawns beyond it do.
        {"rear doubled backward", "4k3/8/8/2P5/4p3/3P4/3P4/4K3 w - - 0 1", White,
         {0x0c, 1, 6, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
        // Black's view of the first fixture: a7 b7 c7.
        {"a7 b7 c7 for Black", "4k3/ppp5/8/8/8/8/8/4K3 b - - 0 1", Black, {0x07, 0, 4, 0, 0, 0, 0, 3, 0, 0, 0, 0}},
        // Black's doubled isolated h-pawns facing a white h-pawn.
        {"black h7 h6 faced", "4k3/7p/7p/8/8/8/7P/4K3 b - - 0 1", Black, {0x80, 1, 2, 2, 0, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PawnStructureCounts got = countsOf(fromFen(c.fen), c.color);
        EXPECT_EQ(got.fileByte, c.want.fileByte);
        EXPECT_EQ(got.doubled, c.want.doubled);
        EXPECT_EQ(got.control, c.want.control);
        EXPECT_EQ(got.isolatedFaced, c.want.isolatedFaced);
        EXPECT_EQ(got.isolatedOpen, c.want.isolatedOpen);
        EXPECT_EQ(got.frontIsolatedFaced, c.want.frontIsolatedFaced);
        EXPECT_EQ(got.frontIsolatedOpen, c.want.frontIsolatedOpen);
        EXPECT_EQ(got.connected, c.want.connected);
        EXPECT_EQ(got.backward, c.want.backward);
        EXPECT_EQ(got.backwardOpen, c.want.backwardOpen);
        EXPECT_EQ(got.candidates, c.want.candidates);
    }
}

TEST_F(PawnStructure, ValuesOfSmallFixtures) {
    struct Case {
        const char* fen;
        int color;
        int opening, endgame;
    };
    const Case cases[] = {
        // control 4 x (10, 10), connected 3 x (20, 0)
        {"4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", White, 100, 40},
        // doubled (-50, -80), control 2 x (10, 10), isolated 2 x (-140, -170), front isolated (-30, -40)
        {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", White, -340, -440},
        // two islands (-30, -60), control 2 x (10, 10), isolated (-35, -35) and (-140, -170)
        {"4k3/2p5/8/8/8/8/P1P5/4K3 w - - 0 1", White, -185, -245},
        // four islands 3 x (-30, -60), control 4 x (10, 10), four isolated 4 x (-140, -170)
        {"4k3/8/8/8/8/8/P1P1P1P1/4K3 w - - 0 1", White, -610, -820},
        // control 4 x (10, 10), connected (20, 0), backward (-35, -45) and (-60, -84)
        {"4k3/8/8/4p3/2P5/3P4/8/4K3 w - - 0 1", White, -35, -89},
        // doubled (-50, -80), control 2 x (10, 10), isolated faced 2 x (-35, -35), front faced (-10, -15)
        {"4k3/7p/7p/8/8/8/7P/4K3 b - - 0 1", Black, -110, -145},
    };
    for (const Case& c : cases) {
        ScorePair v = pawnStructureTerms(fromFen(c.fen), c.color);
        EXPECT_EQ(pairOpening(v), c.opening) << c.fen;
        EXPECT_EQ(pairEndgame(v), c.endgame) << c.fen;
    }
}

TEST_F(PawnStructure, IslandTableCountsRunsOfFiles) {
    const struct {
        int fileByte;
        int islands;
    } cases[] = {{0x00, 0}, {0x01, 1}, {0xff, 1}, {0x81, 2}, {0x55, 4}, {0xaa, 4}, {0x3c, 1}, {0xdb, 3}};
    for (const auto& c : cases) {
        int beyond = c.islands > 1 ? c.islands - 1 : 0;
        EXPECT_EQ(islandTable[c.fileByte], makePair(-30 * beyond, -60 * beyond)) << c.fileByte;
    }
}

TEST_F(PawnStructure, PassedPawnsByWhatStandsAhead) {
    struct Case {
        const char* what;
        const char* fen;
        Bitboard white, black;
    };
    const Case cases[] = {
        {"enemy pawn on the neighbouring file one rank ahead", "4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", 0, 0},
        {"enemy pawn on the neighbouring file one rank behind", "4k3/8/8/8/4P3/3p4/8/4K3 w - - 0 1",
         squares({"e4"}), squares({"d3"})},
        {"enemy pawn ahead on the file", "4k3/4p3/8/8/4P3/8/8/4K3 w - - 0 1", 0, 0},
        {"enemy pawn two files away", "4k3/2p5/8/8/4P3/8/8/4K3 w - - 0 1", squares({"e4"}), squares({"c7"})},
        {"own pawn ahead", "4k3/8/8/4P3/4P3/8/8/4K3 w - - 0 1", squares({"e5"}), 0},
        {"edge file, enemy on the b-file ahead", "4k3/1p6/8/8/P7/8/8/4K3 w - - 0 1", 0, 0},
        {"black pawn past the white one", "4k3/8/8/8/1P6/p7/8/4K3 b - - 0 1", squares({"b4"}), squares({"a3"})},
    };
    for (const Case& c : cases) {
        Position p = fromFen(c.fen);
        EXPECT_EQ(passedPawns(White, p.pieces[White][Pawn], p.pieces[Black][Pawn]), c.white) << c.what;
        EXPECT_EQ(passedPawns(Black, p.pieces[Black][Pawn], p.pieces[White][Pawn]), c.black) << c.what;
    }
}

TEST_F(PawnStructure, EntryListsPassedPawnsInAscendingOrder) {
    PawnEntry e;
    std::memset(&e, 0xff, sizeof e);  // a reused slot: stale contents must not survive
    Position p = fromFen("4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1");
    computePawnEntry(p, e);
    EXPECT_EQ(e.key, p.pawnKey);
    for (int i = 0; i < 8; i++) EXPECT_EQ(e.passed[White][i], sq("a2") + i);  // full: no ending 0
    EXPECT_EQ(passedCount(e.passed[White]), 8);
    EXPECT_EQ(passedCount(e.passed[Black]), 0);

    computePawnEntry(fromFen("4k3/6p1/1p6/8/8/8/1P4P1/4K3 b - - 0 1"), e);
    EXPECT_EQ(passedCount(e.passed[White]), 0);
    EXPECT_EQ(passedCount(e.passed[Black]), 0);
    computePawnEntry(fromFen("4k3/6p1/p7/8/8/2P5/7P/4K3 w - - 0 1"), e);
    EXPECT_EQ(passedCount(e.passed[White]), 1);  // h2 faces g7; c3 is passed
    EXPECT_EQ(e.passed[White][0], sq("c3"));
    EXPECT_EQ(passedCount(e.passed[Black]), 1);  // g7 faces h2; a6 is passed
    EXPECT_EQ(e.passed[Black][0], sq("a6"));
}

TEST_F(PawnStructure, EntryScoreHoldsStructureAndShelterOfBothSides) {
    int saved = kingSafetyAggressiveness;
    kingSafetyAggressiveness = 6;
    buildShelterTables();
    // Each side's lone pawn: control (20, 20) and isolated with an enemy pawn on the file (-35, -35);
    // g2 shelters g1 (648, 0) and g3 storms it (540, 0).
    PawnEntry e;
    computePawnEntry(fromFen("k7/8/8/8/8/6p1/6P1/6K1 w - - 0 1"), e);
    EXPECT_EQ(pairOpening(e.score), 648 - 540);
    EXPECT_EQ(pairEndgame(e.score), 0);
    // Without Black's pawn White's g2 is passed and unfaced: control (20, 20), isolated (-140, -170).
    computePawnEntry(fromFen("k7/8/8/8/8/8/6P1/6K1 w - - 0 1"), e);
    EXPECT_EQ(pairOpening(e.score), 20 - 140 + 648);
    EXPECT_EQ(pairEndgame(e.score), 20 - 170);
    kingSafetyAggressiveness = saved;
    buildShelterTables();
}

TEST_F(PawnStructure, CandidateNeedsSupportAClearFileAndAtMostOneOpponent) {
    struct Case {
        const char* what;
        const char* fen;
        int color;
        Bitboard candidates;
        int opening, endgame;
    };
    const Case cases[] = {
        {"e5 defended by d4, one black pawn on d6", "4k3/8/3p4/4P3/3P4/8/8/4K3 w - - 0 1", White, squares({"e5"}),
         190, 332},
        {"e5 defended by d4, one black pawn on f7", "4k3/5p2/8/4P3/3P4/8/8/4K3 w - - 0 1", White, squares({"e5"}),
         190, 332},
        {"two black pawns on d6 and f7", "4k3/5p2/3p4/4P3/3P4/8/8/4K3 w - - 0 1", White, 0, 0, 0},
        {"a black pawn ahead on the file", "4k3/4p3/3p4/4P3/3P4/8/8/4K3 w - - 0 1", White, 0, 0, 0},
        {"an own pawn ahead on the file", "4k3/8/3pP3/4P3/3P4/8/8/4K3 w - - 0 1", White, 0, 0, 0},
        {"no support: a lone e5", "4k3/8/3p4/4P3/8/8/8/4K3 w - - 0 1", White, 0, 0, 0},
        {"d4 flanked by c4, which has c7 ahead", "4k3/2p5/8/8/2PP4/8/8/4K3 w - - 0 1", White, squares({"d4"}), 70,
         122},
        {"black d4 defended by e5, one white pawn on c3", "4k3/8/8/4p3/3p4/2P5/8/4K3 b - - 0 1", Black,
         squares({"d4"}), 190, 332},
        {"black b3 flanked by c3, one white pawn on a2", "4k3/8/8/8/8/1pp5/P7/4K3 b - - 0 1", Black,
         squares({"b3"}), 370, 647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position p = fromFen(c.fen);
        PawnStructureCounts n = countsOf(p, c.color);
        EXPECT_EQ(n.candidates, c.candidates);
        EXPECT_EQ(pairOpening(n.candidateValue), c.opening);
        EXPECT_EQ(pairEndgame(n.candidateValue), c.endgame);
    }
}

TEST_F(PawnStructure, CandidateBonusIsThreeQuartersTruncatedByRankFromOwnSide) {
    const int want[8][2] = {{0, 0}, {10, 17}, {10, 17}, {70, 122}, {190, 332}, {370, 647}, {610, 1067}, {0, 0}};
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 8; file++) {
            int s = rank * 8 + file;
            EXPECT_EQ(candidateBonus[White][s], makePair(want[rank][0], want[rank][1])) << s;
            EXPECT_EQ(candidateBonus[Black][s ^ 56], makePair(want[rank][0], want[rank][1])) << s;
        }
}

TEST_F(PawnStructure, AdjacentAheadMask) {
    EXPECT_EQ(adjacentAhead[White][sq("e5")], squares({"d6", "d7", "d8", "f6", "f7", "f8"}));
    EXPECT_EQ(adjacentAhead[Black][sq("e5")], squares({"d4", "d3", "d2", "d1", "f4", "f3", "f2", "f1"}));
    EXPECT_EQ(adjacentAhead[White][sq("a7")], squares({"b8"}));
    EXPECT_EQ(adjacentAhead[Black][sq("h2")], squares({"g1"}));
    EXPECT_EQ(adjacentAhead[White][sq("h8")], 0u);
}

// The entry of a position is the negation of that of its colour-flipped mirror, passed lists mirrored.
TEST_F(PawnStructure, EntryOfTheMirroredPositionIsNegated) {
    int positions = 0;
    playRandomGames(randomStarts, 6, 36, 100, 20261215, [&](const Position& p, std::mt19937&) {
        if (++positions % 8 || HasFailure()) return;  // every eighth position keeps the test quick
        PawnEntry e, m;
        computePawnEntry(p, e);
        computePawnEntry(mirrored(p), m);
        ASSERT_EQ(m.score, pairSub(0, e.score));
        for (int c = White; c <= Black; c++) {
            Bitboard own = 0, theirs = 0;
            for (int i = 0; i < passedCount(e.passed[c]); i++) own |= bit(e.passed[c][i]);
            for (int i = 0; i < passedCount(m.passed[c ^ 1]); i++) theirs |= bit(m.passed[c ^ 1][i]);
            ASSERT_EQ(__builtin_bswap64(own), theirs);
        }
    });
    EXPECT_GT(positions / 8, 300);
}

namespace {

// The rules as they read, square by square, for side c: ranks counted so that "ahead" is up.
struct PlainPawns {
    Bitboard own, enemy;
    int c;

    int square(int file, int rank) const { return c == White ? rank * 8 + file : (7 - rank) * 8 + file; }
    bool at(Bitboard set, int file, int rank) const {
        return file >= 0 && file < 8 && rank >= 0 && rank < 8 && (set >> square(file, rank) & 1);
    }
    bool ownPawn(int f, int r) const { return at(own, f, r); }
    bool enemyPawn(int f, int r) const { return at(enemy, f, r); }
    bool ownAttacks(int f, int r) const { return ownPawn(f - 1, r - 1) || ownPawn(f + 1, r - 1); }
    bool enemyAttacks(int f, int r) const { return enemyPawn(f - 1, r + 1) || enemyPawn(f + 1, r + 1); }
    bool fileHas(Bitboard set, int f) const {
        for (int r = 0; r < 8; r++)
            if (at(set, f, r)) return true;
        return false;
    }
    int onFile(Bitboard set, int f, int fromRank, int toRank) const {
        int n = 0;
        for (int r = fromRank; r <= toRank; r++) n += at(set, f, r);
        return n;
    }
    bool isolated(int f) const { return !fileHas(own, f - 1) && !fileHas(own, f + 1); }
    bool front(int f, int r) const { return onFile(own, f, r + 1, 7) == 0 && onFile(own, f, 0, 7) >= 2; }
    bool connected(int f, int r) const {
        if (front(f, r)) return ownAttacks(f, r);
        return ownAttacks(f, r) || ownPawn(f - 1, r) || ownPawn(f + 1, r);
    }
    bool passed(int f, int r) const {
        if (onFile(enemy, f, r, 7) || onFile(own, f, r + 1, 7)) return false;
        return !onFile(enemy, f - 1, r + 1, 7) && !onFile(enemy, f + 1, r + 1, 7);
    }

    // Value in millipawns (opening, endgame), and the passed pawns.
    void evaluate(int& mg, int& eg, Bitboard& passedSet) const {
        mg = eg = 0;
        passedSet = 0;
        auto add = [&](int n, int a, int b) { mg += n * a, eg += n * b; };
        int islands = 0, files = 0, pawns = 0, control = 0;
        for (int f = 0; f < 8; f++) {
            bool here = fileHas(own, f);
            files += here;
            if (here && (f == 0 || !fileHas(own, f - 1))) islands++;
        }
        if (islands > 1) add(islands - 1, -30, -60);
        for (int f = 0; f < 8; f++)
            for (int r = 0; r < 8; r++) {
                control += ownAttacks(f, r);
                if (!ownPawn(f, r)) continue;
                pawns++;
                bool faced = fileHas(enemy, f);
                if (isolated(f)) add(1, faced ? -35 : -140, faced ? -35 : -170);
                if (isolated(f) && front(f, r)) add(1, faced ? -10 : -30, faced ? -15 : -40);
                if (connected(f, r)) add(1, 20, 0);
                bool supported = false;
                for (int below = 0; below <= r; below++) supported |= ownAttacks(f, below);
                if (!isolated(f) && !connected(f, r) && !supported) {
                    int s = r + 1;
                    if (enemyPawn(f, s) || enemyAttacks(f, s)) add(1, -35, -45);
                    if (enemyAttacks(f, s) && !onFile(enemy, f, s, 7) && !onFile(own, f, s + 1, 7)) add(1, -60, -84);
                }
                if (passed(f, r)) passedSet |= bit(square(f, r));
                bool flanked = ownAttacks(f, r) || ownPawn(f - 1, r) || ownPawn(f + 1, r);
                bool clear = !onFile(own, f, r + 1, 7) && !onFile(enemy, f, r + 1, 7);
                int opponents = onFile(enemy, f - 1, r + 1, 7) + onFile(enemy, f + 1, r + 1, 7);
                if (flanked && clear && !passed(f, r) && opponents < 2) {
                    const int full[8][2] = {{0, 0},     {14, 23},   {14, 23},   {94, 163},
                                            {254, 443}, {494, 863}, {814, 1423}, {0, 0}};
                    mg += full[r][0] * 3 / 4, eg += full[r][1] * 3 / 4;
                }
            }
        add(pawns - files, -50, -80);
        add(control, 10, 10);
    }
};

}  // namespace

TEST_F(PawnStructure, AgreesWithThePlainRulesOnRandomPositions) {
    int compared = 0;
    playRandomGames(randomStarts, 6, 60, 120, 77, [&](const Position& p, std::mt19937&) {
        if (HasFailure()) return;
        for (int c = White; c <= Black; c++) {
            PlainPawns plain{p.pieces[c][Pawn], p.pieces[c ^ 1][Pawn], c};
            int mg, eg;
            Bitboard passed;
            plain.evaluate(mg, eg, passed);
            ScorePair v = pawnStructureTerms(p, c);
            ASSERT_EQ(pairOpening(v), mg) << c;
            ASSERT_EQ(pairEndgame(v), eg) << c;
            ASSERT_EQ(passedPawns(c, p.pieces[c][Pawn], p.pieces[c ^ 1][Pawn]), passed) << c;
        }
        compared++;
    });
    EXPECT_GT(compared, 3000);
}
