// Evaluation driver: symmetry, caches, drawish-material scaling, rounding, tempo and the material table hooks.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/material.h"
#include "eval/pawns.h"
#include "search/ttable.h"
#include "shell/options.h"

namespace {

class EvaluateTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
    void TearDown() override { loadMaterialTable(); }

    static Position parse(const char* fen) {
        Position p;
        EXPECT_TRUE(parseFen(p, fen)) << fen;
        refreshIncremental(p);  // a parsed root carries no psqt or phase until then
        return p;
    }
    // Makes the next evaluate of p miss the evaluation cache.
    static void forget(const Position& p) { evalCache[p.key & EvalCacheMask].key = 0; }
};

// The same position seen from the other side: ranks flipped, colours and side to move swapped.
std::string mirrorFen(const std::string& fen) {
    std::string fields[6];
    size_t start = 0;
    for (int i = 0; i < 6; i++) {
        size_t end = fen.find(' ', start);
        fields[i] = fen.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    auto swapCase = [](std::string s) {
        for (char& ch : s) ch = char(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
        return s;
    };
    std::string ranks[8], board;
    size_t from = 0;
    for (int r = 0; r < 8; r++) {
        size_t slash = fields[0].find('/', from);
        ranks[r] = fields[0].substr(from, slash == std::string::npos ? std::string::npos : slash - from);
        from = slash + 1;
    }
    for (int r = 7; r >= 0; r--) board += swapCase(ranks[r]) + (r ? "/" : "");
    std::string side = fields[1] == "w" ? "b" : "w";
    std::string castle = fields[2] == "-" ? "-" : swapCase(fields[2]);
    std::string ep = fields[3];
    if (ep != "-") ep[1] = ep[1] == '3' ? '6' : '3';
    return board + " " + side + " " + castle + " " + ep + " " + fields[4] + " " + fields[5];
}

TEST_F(EvaluateTest, InitialPositionIsTheTempoForEitherSide) {
    EXPECT_EQ(evaluate(parse(StartFen)), 10);
    EXPECT_EQ(evaluate(parse("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1")), 10);
}

TEST_F(EvaluateTest, MirroredPositionWithColoursSwappedScoresTheSame) {
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 2",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "2b3k1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1",
        "4k3/pp6/8/8/8/8/PPP5/4K3 b - - 0 1",
        "4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1",
        "rnbqkbnr/pqpppppp/8/8/8/8/PQPPPPPP/RNBQKBNR w KQkq - 0 1",  // phase above 96
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    };
    for (const char* fen : fens) {
        std::string mirrored = mirrorFen(fen);
        EXPECT_EQ(evaluate(parse(fen)), evaluate(parse(mirrored.c_str()))) << fen << " vs " << mirrored;
    }
}

TEST_F(EvaluateTest, CacheHitReturnsTheSameValueWithoutProbing) {
    Position p = parse("r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4");
    forget(p);
    uint64_t probes = evalProbes;
    int first = evaluate(p);
    EXPECT_EQ(evalProbes, probes + 1);
    EXPECT_EQ(evaluate(p), first);
    EXPECT_EQ(evalProbes, probes + 1);
    EXPECT_EQ(evalCache[p.key & EvalCacheMask].key, p.key);
    EXPECT_EQ(evalCache[p.key & EvalCacheMask].score, first);
}

TEST_F(EvaluateTest, SamePawnsAndKingsHitThePawnTable) {
    Position a = parse("4k3/ppp5/8/3n4/8/8/PPP5/4K1N1 w - - 0 1");
    Position b = parse("4k3/ppp5/8/3n4/8/8/PPP5/4KN2 w - - 0 1");
    forget(a);
    forget(b);
    evaluate(a);
    uint64_t hits = pawnTableHits, probes = evalProbes;
    evaluate(b);
    EXPECT_EQ(pawnTableHits, hits + 1);
    EXPECT_EQ(evalProbes, probes + 1);
    EXPECT_EQ(pawnHashTable[b.pawnKey & PawnTableMask].key, b.pawnKey);
}

TEST_F(EvaluateTest, InitialisationEmptiesPawnAndTranspositionTablesButKeepsTheCache) {
    Position p = parse("4k3/1pp5/8/8/8/8/PP6/4K3 w - - 0 1");
    forget(p);
    int score = evaluate(p);
    ttAlloc(1);
    ttStore(0x777, 4, 10, BoundExact, 0);
    initEvaluation();
    EXPECT_EQ(ttLookup(0x777), nullptr);
    EXPECT_EQ(pawnHashTable[p.pawnKey & PawnTableMask].key, 0u);
    uint64_t probes = evalProbes;
    EXPECT_EQ(evaluate(p), score);
    EXPECT_EQ(evalProbes, probes);
    ttRelease();
}

TEST_F(EvaluateTest, TempoRisesFromFortyToAHundredTenths) {
    const int rows[][2] = {{0, 40}, {1, 41}, {2, 41}, {3, 42}, {4, 43}, {48, 70}, {95, 99}, {96, 100}};
    for (const auto& r : rows) EXPECT_EQ(tempoBonus[r[0]], r[1]) << "phase " << r[0];
}

TEST_F(EvaluateTest, FinishRoundsHalfAwayFromZeroTwiceAndAddsTempoForTheMover) {
    const struct {
        int v, ph, side, result;
    } cases[] = {
        {0, 96, White, 10},       {0, 0, Black, 4},
        {-35 * 96, 0, White, 1},  // r = 5
        {-45 * 96, 0, White, -1}, // r = -5
        {-36 * 96, 0, White, 0},  // r = 4
        {-44 * 96, 0, White, 0},  // r = -4
        {432, 0, White, 5},       {431, 0, White, 4},   // v = 48 + 4 * 96 rounds up to 5 tenths
        {-432, 0, Black, 5},      {-431, 0, Black, 4},
        {96000, 48, White, 107},  {96000, 48, Black, -93},
    };
    for (const auto& c : cases)
        EXPECT_EQ(finishScore(c.v, c.ph, c.side), c.result) << c.v << " phase " << c.ph << " side " << c.side;
}

TEST_F(EvaluateTest, DrawishMaterialScalesTheBlend) {
    const struct {
        const char* what;
        const char* fen;
        int v;
        double materialScale;
        int scaled;
    } cases[] = {
        {"pawns only", "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", 96000, 1.0, 124800},
        {"pawns only, Black ahead", "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", -96000, 1.0, -124800},
        {"leader has three pawns", "4k3/pppp4/8/8/8/8/PPP5/R3K3 w - - 0 1", 96000, 1.0, 76800},
        {"leader has four pawns", "4k3/pppp4/8/8/8/8/PPP5/R3K3 w - - 0 1", -96000, 1.0, -86400},
        {"leader has no pawn", "4k3/p7/8/8/8/8/8/R3K3 w - - 0 1", 96000, 1.0, 38400},
        {"leader has five pawns", "4k3/p7/8/8/8/8/PPPPP3/R3K3 w - - 0 1", 96000, 1.0, 96000},
        {"no pawns, two apart", "4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1", 96000, 1.0, 9600},
        {"no pawns, bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", -960, 1.0, -96},
        {"no pawns, three apart", "4k3/8/8/3r4/8/8/8/RB2K3 w - - 0 1", 96000, 1.0, 19200},
        {"no pawns, nine apart", "4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 96000, 1.0, 38400},
        {"lone opposite bishops, White leads", "2b3k1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1", 96000, 1.0, 38400},
        {"lone opposite bishops, Black leads", "2b3k1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1", -96000, 1.0,
         -27148},
        {"lone same-coloured bishops", "5bk1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1", 96000, 1.0, 96000},
        {"opposite bishops, late phase", "2b1r1k1/8/8/pppp4/PPPP4/8/7P/2B1R1K1 w - - 0 1", 96000, 1.0, 86400},
        {"opposite bishops, early phase", "1qb1rrk1/8/8/pppp4/PPPP4/8/7P/1QB1RRK1 w - - 0 1", -96000, 1.0,
         -86400},
        {"material factor replaces the pawn rules", "4k3/pp6/8/8/8/8/PPP5/4K3 w - - 0 1", 96000, 0.3, 28800},
        {"material factor after the bishop factor", "2b3k1/8/8/pppp4/PPPP4/8/7P/2B3K1 w - - 0 1", 96000, 0.5,
         19200},
    };
    for (const auto& c : cases) {
        Position p = parse(c.fen);
        PawnEntry pawns;
        computePawnEntry(p, pawns);
        EXPECT_EQ(scaleBlend(p, pawns, c.v, c.materialScale), c.scaled) << c.what;
    }
}

int evaluatorCalls = 0;
int fixedEvaluator(const Position&) {
    evaluatorCalls++;
    return 123;
}

TEST_F(EvaluateTest, EndgameEvaluatorAnswersForWhiteWithoutCacheOrTempo) {
    Position w = parse("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
    Position b = parse("4k3/8/8/8/8/8/4P3/4K3 b - - 0 1");
    forget(w);
    forget(b);
    MaterialEntry& e = materialTable[w.materialKey & MaterialTableMask];
    e = {w.materialKey, 1, 1.0, 0, fixedEvaluator};
    evaluatorCalls = 0;
    uint64_t probes = evalProbes;
    EXPECT_EQ(evaluate(w), 123);
    EXPECT_EQ(evaluate(b), -123);
    EXPECT_EQ(evaluate(w), 123);
    EXPECT_EQ(evaluatorCalls, 3);
    EXPECT_EQ(evalProbes, probes);
}

// What one evaluation can leave behind: the two counters, the position's cache slot and pawn slot.
struct EvalTrace {
    uint64_t probes, hits;
    EvalCacheEntry cached;
    PawnEntry pawns;
    static EvalTrace of(const Position& p) {
        return {evalProbes, pawnTableHits, evalCache[p.key & EvalCacheMask], pawnHashTable[p.pawnKey & PawnTableMask]};
    }
    void restore(const Position& p) const {
        evalProbes = probes;
        pawnTableHits = hits;
        evalCache[p.key & EvalCacheMask] = cached;
        pawnHashTable[p.pawnKey & PawnTableMask] = pawns;
    }
    bool operator==(const EvalTrace& o) const {
        return probes == o.probes && hits == o.hits && cached.key == o.cached.key && cached.score == o.cached.score &&
               pawns.key == o.pawns.key && pawns.score == o.pawns.score;
    }
};

TEST_F(EvaluateTest, DraftLeavesNoTraceAndItsCommitDoesWhatEvaluateDoes) {
    // The second position has a passed pawn for each side and bishops on opposite colours: where the pawn
    // entry is missing, the commit finishes those terms and the scaling from what the draft carried.
    for (const char* fen : {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 4 4",
                            "4k3/2p5/8/P7/8/3b4/6PP/2B1K3 w - - 0 1"}) {
        SCOPED_TRACE(fen);
        const Position p = parse(fen);
        MaterialEntry& material = materialTable[p.materialKey & MaterialTableMask];
        enum Setup { CacheHit, PawnHit, PawnMiss, ScaledPawnMiss, SpecialEnding };
        for (Setup setup : {CacheHit, PawnHit, PawnMiss, ScaledPawnMiss, SpecialEnding}) {
            SCOPED_TRACE(setup);
            loadMaterialTable();
            forget(p);
            pawnHashTable[p.pawnKey & PawnTableMask].key = 0;
            if (setup == CacheHit || setup == PawnHit) evaluate(p);
            if (setup == PawnHit) forget(p);
            if (setup == ScaledPawnMiss) material = {p.materialKey, 1, 0.5, 700, nullptr};
            if (setup == SpecialEnding) material = {p.materialKey, 1, 1.0, 0, fixedEvaluator};
            const EvalTrace before = EvalTrace::of(p);

            EvalDraft draft;
            draftEvaluation(p, draft);
            EXPECT_TRUE(EvalTrace::of(p) == before);
            const int committed = commitEvaluation(p, draft);
            const EvalTrace afterCommit = EvalTrace::of(p);

            before.restore(p);
            EXPECT_EQ(evaluate(p), committed);
            EXPECT_TRUE(EvalTrace::of(p) == afterCommit);
        }
    }
}

TEST_F(EvaluateTest, MaterialBonusIsWhiteRelativeAndScaled) {
    for (const char* fen : {"4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1", "4k3/8/8/3b4/8/8/8/R3K3 b - - 0 1"}) {
        Position p = parse(fen);
        MaterialEntry& e = materialTable[p.materialKey & MaterialTableMask];
        e = {p.materialKey, 1, 0.5, 0, nullptr};
        forget(p);
        int plain = evaluate(p);
        e.bonus = 2000;  // two pawns for White, halved by the scale
        forget(p);
        int withBonus = evaluate(p);
        int expected = sideToMove(p) == White ? 100 : -100;
        EXPECT_NEAR(withBonus - plain, expected, 1) << fen;
        forget(p);  // the cached value came from a made-up table entry
    }
}

TEST_F(EvaluateTest, ZeroMaterialScaleLeavesOnlyTheTempo) {
    Position p = parse("4k3/8/8/3b4/8/8/8/R3K3 b - - 0 1");
    materialTable[p.materialKey & MaterialTableMask] = {p.materialKey, 1, 0.0, 0, nullptr};
    forget(p);
    EXPECT_EQ(evaluate(p), finishScore(0, p.phase, Black));
    forget(p);
}

// setoption stores any int; the tables must be built from it without overflow, and in-range or
// moderately larger settings are used as they are.
TEST_F(EvaluateTest, KingSafetyFactorIsTheOptionHeldWithinItsLimit) {
    const int saved = kingSafetyAggressiveness;
    const int rows[][2] = {{INT_MIN, -KingSafetyFactorLimit}, {-3, -3}, {0, 0},    {6, 6},
                           {10, 10}, {25, 25}, {INT_MAX, KingSafetyFactorLimit}};
    for (const auto& r : rows) {
        kingSafetyAggressiveness = r[0];
        EXPECT_EQ(kingSafetyFactor(), r[1]) << r[0];
        initEvaluation();
    }
    kingSafetyAggressiveness = saved;
    initEvaluation();
}

}  // namespace

// A rook ending worked out by hand from the term definitions, so that every term is pinned at once
// on a position the search meets: Black to move, in check from the g5 pawn, five pawns each.
TEST_F(EvaluateTest, RookEndingTermsAddUpAsWorkedByHand) {
    const Position p = parse("8/8/pr1ppk1p/R4pP1/8/3K2P1/P3PP2/8 b - - 0 1");
    EXPECT_EQ(p.phase, 18);
    // Placement only (material cancels): pawns (-50, 10), rooks a5 against b6 (-48, 12), kings d3
    // against f6 (-153, 48).
    EXPECT_EQ(pairOpening(p.psqt), -251);
    EXPECT_EQ(pairEndgame(p.psqt), 70);

    // White (35, -85): two islands, one doubled file, 9 controlled squares, an isolated a2 facing a
    // Black a-pawn, e2 f2 g3 connected. Black (-85, -228): three islands, 8 controlled squares,
    // a6 isolated facing a2, h6 isolated on a file without White pawns, d6 e6 f5 connected, d6 a
    // candidate on its 3rd rank. Shelter and storm: White 324 + 156, Black 264 + 240.
    PawnEntry pawns{};
    computePawnEntry(p, pawns);
    EXPECT_EQ(pairOpening(pawns.score), 120 - 24);
    EXPECT_EQ(pairEndgame(pawns.score), 143);
    EXPECT_EQ(pawns.passed[White][0], 0);
    EXPECT_EQ(pawns.passed[Black][0], 0);

    EvalState s{};
    computeTerms(p, pawns, s);
    // White: rook mobility 3 (a6 a4 a3), attack count 6 + 3 (ring) + 3 (safe check on f5) = 12 with
    // curve 98; one threat (the king in check); Black's a6 pawn blocked; the rook on a safe square.
    EXPECT_EQ(s.kingAttackCount[White], 12);
    EXPECT_EQ(pairOpening(s.acc[White]), -107 + 6 * 98 + 100 + 36 + 30);
    EXPECT_EQ(pairEndgame(s.acc[White]), -214 + 120 + 115 + 30);
    // Black: rook mobility 7 on an open file, attack count 6 with curve 25, one threat (g5 hit by
    // the king, undefended).
    EXPECT_EQ(s.kingAttackCount[Black], 6);
    EXPECT_EQ(pairOpening(s.acc[Black]), -19 + 180 + 6 * 25 + 100);
    EXPECT_EQ(pairEndgame(s.acc[Black]), -37 + 180 + 120);

    // Blend (81, 1) at phase 18: 1536, 16 tenths for White; tempo 51 tenths for Black: 35 -> 4.
    forget(p);
    EXPECT_EQ(evaluate(p), 4);
}
