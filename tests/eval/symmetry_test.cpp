// Colour symmetry: a position and its colour-flipped mirror evaluate the same, on random play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/reference_eval.h"

namespace {

Position mirrorOf(const Position& p) {
    std::string fen = mirroredFen(p);
    Position m{};
    EXPECT_TRUE(parseFen(m, fen.c_str())) << fen;
    refreshIncremental(m);
    return m;
}

int freshEvaluate(const Position& p) {
    evalCache[p.key & EvalCacheMask].key = 0;
    pawnHashTable[p.pawnKey & PawnTableMask].key = 0;
    return evaluate(p);
}

// The queen contact checks of a breakdown as the mirror would see them: whether the exchange lets the queen
// stand. The exchange takes the lowest-numbered bishop, rook or queen first, so a square attacked by two
// sliders of a kind can be judged differently in the mirror.
std::vector<std::tuple<int, int, int, bool>> contactChecks(const ReferenceBreakdown& b, bool mirrored) {
    std::vector<std::tuple<int, int, int, bool>> list;
    for (int k = 0; k < b.contactCheckCount; k++) {
        const RefContactCheck& c = b.contactChecks[k];
        int flip = mirrored ? 56 : 0;
        list.emplace_back(c.side ^ (mirrored ? 1 : 0), c.from ^ flip, c.to ^ flip, c.see < 0);
    }
    std::sort(list.begin(), list.end());
    return list;
}

struct SymmetryTally {
    int compared = 0, failures = 0, passerPick = 0, exchangePick = 0;
};

void checkMirrors(int games, int plies, uint32_t seed, SymmetryTally& tally) {
    forRandomPositions(games, plies, seed, [&](const Position& p) {
        Position m = mirrorOf(p);
        tally.compared++;
        int real = freshEvaluate(p), realMirror = freshEvaluate(m);
        ReferenceBreakdown b, bm;
        int reference = referenceEvaluate(p, &b), referenceMirror = referenceEvaluate(m, &bm);
        if (real == realMirror && reference == referenceMirror) return;

        // Two rules pick "the lowest-numbered square" and so are not mirror images of themselves: the rook
        // or queen taken behind a passed pawn (for Black the nearest, for White the farthest), and the
        // slider the exchange evaluation of a queen's contact check takes first. Leave out the positions
        // whose values these picks decided.
        if (reference != referenceMirror) {
            if (b.passerPickMatters || bm.passerPickMatters) {
                tally.passerPick++;
                return;
            }
            if (contactChecks(b, false) != contactChecks(bm, true)) {
                tally.exchangePick++;
                return;
            }
        }
        if (++tally.failures <= 8)
            ADD_FAILURE() << positionFen(p) << ": evaluate " << real << ", reference " << reference << "\n"
                          << positionFen(m) << ": evaluate " << realMirror << ", reference " << referenceMirror
                          << "\n--- position\n" << describeBreakdown(b) << "--- mirror\n" << describeBreakdown(bm);
    });
    std::printf("[ mirrored ] %d positions; left out: %d by the pick behind a passed pawn, %d by the exchange's pick\n",
                tally.compared, tally.passerPick, tally.exchangePick);
}

class MirrorSymmetry : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
};

TEST_F(MirrorSymmetry, MirrorFenRoundTrips) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b Kq - 0 1",
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1",
    };
    for (const char* fen : fens) {
        Position p{};
        ASSERT_TRUE(parseFen(p, fen));
        EXPECT_EQ(positionFen(p), fen);
        EXPECT_EQ(positionFen(mirrorOf(mirrorOf(p))), fen);
    }
    Position p{};
    ASSERT_TRUE(parseFen(p, fens[2]));
    EXPECT_EQ(mirroredFen(p), "4k3/8/8/8/3Pp3/8/8/4K3 b - d3 0 1");
}

// A Black passer on e3 with a White rook on e6 and a White queen on e8 behind it, a Black knight between
// them: the lowest-numbered pick (the rook) sees the whole path, the mirror's pick (the queen) does not.
TEST_F(MirrorSymmetry, PickBehindAPassedPawnIsDetected) {
    Position p{};
    ASSERT_TRUE(parseFen(p, "4Q3/4n3/4R3/8/8/1k2p3/8/7K w - - 0 1"));
    refreshIncremental(p);
    ReferenceBreakdown b, bm;
    int value = referenceEvaluate(p, &b), mirrored = referenceEvaluate(mirrorOf(p), &bm);
    EXPECT_TRUE(b.passerPickMatters);
    EXPECT_FALSE(bm.passerPickMatters);
    EXPECT_NE(value, mirrored);
}

// Both the engine and the reference must be symmetric wherever the two picks above play no part.
TEST_F(MirrorSymmetry, RandomPlayEvaluatesLikeItsMirror) {
    const char* size = std::getenv("ORVEND_SYMMETRY_GAMES");
    SymmetryTally tally;
    checkMirrors(size ? std::atoi(size) : 96, 100, 424242, tally);
    EXPECT_EQ(tally.failures, 0) << "of " << tally.compared << " positions";
}

// The long run (label "slow").
TEST_F(MirrorSymmetry, DISABLED_ManyGamesEvaluateLikeTheirMirrors) {
    const char* size = std::getenv("ORVEND_SYMMETRY_GAMES");
    SymmetryTally tally;
    checkMirrors(size ? std::atoi(size) : 1600, 200, 97, tally);
    EXPECT_EQ(tally.failures, 0) << "of " << tally.compared << " positions";
}

}  // namespace
