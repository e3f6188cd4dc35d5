// The plain reference evaluation against the stated values, then evaluate against the reference on random play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/pawns.h"
#include "eval/reference_eval.h"
#include "eval/shelter.h"
#include "shell/options.h"

namespace {

// Checks the evaluation from two sides. First a plain reference evaluator is pinned to stated
// values, for whole scores and for single terms of its breakdown; then the engine's evaluate is
// compared with that reference on random play and on a few chosen positions. Positions built from
// a FEN go through parsing and refreshIncremental before they are evaluated. The comparison clears
// the cache slots of a position, evaluates it, compares scores, pawn entry and accumulators, and
// evaluates again with the pawn entry kept. The evaluation tables, the caches and the king-safety
// option are global, so tests that change the option put it back.
Position refreshed(const char* fen) {
    Position p{};
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    refreshIncremental(p);
    return p;
}

// The total is dropped on purpose of the callers, which look at single terms: two slips that
// cancel in the score still show up here.
ReferenceBreakdown breakdownOf(const char* fen) {
    ReferenceBreakdown b;
    referenceEvaluate(refreshed(fen), &b);
    return b;
}

// The tables are filled once for the suite, before its first test, so no test here may leave them
// built from another setting.
class ReferenceEvaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
};

// Results are from the side to move. The KBNK position with the king on a1 gives 374 with White to
// move and -374 with Black to move, and -374 again when Black owns the pieces and White moves. The
// bare kings score 4 for whoever moves.
TEST_F(ReferenceEvaluation, WholePositions) {
    const struct {
        const char* what;
        const char* fen;
        int result;
    } cases[] = {
        {"initial, White to move", StartFen, 10},
        {"initial, Black to move", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1", 10},
        {"bare kings", "4k3/8/8/8/8/8/8/4K3 w - - 0 1", 4},
        {"bare kings, Black to move", "4k3/8/8/8/8/8/8/4K3 b - - 0 1", 4},
        {"lone bishop", "4k3/8/8/8/8/8/8/2B1K3 b - - 0 1", 4},
        {"lone knight", "4k3/8/8/2n5/8/8/8/4K3 w - - 0 1", 4},
        {"KBNK, dark corner", "8/8/3K4/8/8/8/3N4/k1B5 w - - 0 1", 374},
        {"KBNK, light corner", "8/8/3K4/8/8/8/3N4/2B4k w - - 0 1", 232},
        {"KBNK, Black to move", "8/8/3K4/8/8/8/3N4/k1B5 b - - 0 1", -374},
        {"KBNK owned by Black", "K1b5/3n4/8/8/8/3k4/8/8 w - - 0 1", -374},
        {"KBPK, rook pawn and the wrong bishop", "1k6/8/P7/8/8/8/8/2B3K1 b - - 0 1", -4},
        {"KBPK, the mirror owned by Black", "2b3k1/8/8/8/8/p7/8/1K6 w - - 0 1", -4},
        {"KBPK, bishop of the corner's colour", "1k6/8/P7/8/8/8/8/1B4K1 b - - 0 1", -(440 - 20 - 14 + 2)},
    };
    for (const auto& c : cases) EXPECT_EQ(referenceEvaluate(refreshed(c.fen)), c.result) << c.what;
}

// Needs the KPK bitbase behind probeKPK.
TEST_F(ReferenceEvaluation, KingAndPawnAgainstKing) {
    // The same sign rule holds for the pawn ending: 514 when the stronger side moves, whichever
    // colour it has, and -514 when the defender does. The rook pawn on a2 is a draw and keeps just
    // a token 3.
    const struct {
        const char* fen;
        int result;
    } cases[] = {
        {"4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 514},
        {"4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", -514},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 3},
        {"8/8/8/8/4p3/4k3/8/4K3 b - - 0 1", 514},
    };
    for (const auto& c : cases) EXPECT_EQ(referenceEvaluate(refreshed(c.fen)), c.result) << c.fen;
}

TEST_F(ReferenceEvaluation, PawnStructureTerms) {
    struct Case {
        const char* what;
        const char* fen;
        // A pointer to member lets each row name the one term it checks, so a row stays valid
        // however the other terms of its position change.
        RefPair RefPawnSide::*term;
        RefPair expected;
    };
    // Pairs are opening then endgame, in thousandths of a pawn, with penalties negative. Control
    // counts squares and not attacks: a2, b2 and c2 make five attacks, but b3 and its neighbours
    // are four different squares, so the value is 40 at 10 each. The doubled pair a2 a3 is charged
    // once (-50, -80), while isolation is charged to both pawns.
    const Case cases[] = {
        {"a2 b2 c2: one island", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", &RefPawnSide::islands, {0, 0}},
        {"a2 b2 c2: none doubled", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", &RefPawnSide::doubled, {0, 0}},
        {"a2 b2 c2: none isolated", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", &RefPawnSide::isolated, {0, 0}},
        {"a2 b2 c2: all connected", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", &RefPawnSide::connected, {60, 0}},
        {"a2 a3: doubled once", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", &RefPawnSide::doubled, {-50, -80}},
        {"a2 a3: both isolated", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", &RefPawnSide::isolated, {-280, -340}},
        {"a2 a3: front pawn", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", &RefPawnSide::frontDoubled, {-30, -40}},
        {"a2 a3: not connected", "4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", &RefPawnSide::connected, {0, 0}},
        {"a2 c2 e2: three islands", "4k3/8/8/8/8/8/P1P1P3/4K3 w - - 0 1", &RefPawnSide::islands, {-60, -120}},
        {"isolated beside an enemy pawn on its file", "4k3/4p3/8/8/8/8/4P3/4K3 w - - 0 1", &RefPawnSide::isolated,
         {-35, -35}},
        {"a2 b2 c2 attack a3 b3 c3 d3", "4k3/8/8/8/8/8/PPP5/4K3 w - - 0 1", &RefPawnSide::control, {40, 40}},
        {"candidate e5 with one sentry", "4k3/5p2/8/4P3/3P4/8/8/4K3 w - - 0 1", &RefPawnSide::candidates,
         {190, 332}},
        {"candidate e5 with two sentries", "4k3/3p1p2/8/4P3/3P4/8/8/4K3 w - - 0 1", &RefPawnSide::candidates,
         {0, 0}},
        {"backward d2 blocked by a pawn", "4k3/8/8/8/8/3pP3/3P4/4K3 w - - 0 1", &RefPawnSide::backward,
         {-35, -45}},
        {"backward d2, stop square attacked and open", "4k3/8/8/8/2p5/4P3/3P4/4K3 w - - 0 1",
         &RefPawnSide::backward, {-95, -129}},
        {"shelter g2 before g1", "4k3/p7/8/8/8/8/6P1/6K1 w - - 0 1", &RefPawnSide::shelter, {648, 0}},
        {"shelter of e1 taken from g1", "4k3/8/8/8/8/8/5PPP/4K3 w - - 0 1", &RefPawnSide::shelter, {1296, 0}},
        {"walled in on h1", "4k3/8/8/8/8/8/6PP/7K w - - 0 1", &RefPawnSide::walledIn, {-100, -180}},
        {"h2 alone does not wall in", "4k3/p7/8/8/8/8/7P/7K w - - 0 1", &RefPawnSide::walledIn, {0, 0}},
    };
    // Only White's side is read, so each row must place the pawns under test on White's side.
    for (const Case& c : cases) EXPECT_EQ(breakdownOf(c.fen).pawnSide[White].*c.term, c.expected) << c.what;

    // A storm is credited to the attacker, so Black's pawn on g3 in front of the king on g1 gives
    // Black a positive 540 and is read from Black's side.
    ReferenceBreakdown storm = breakdownOf("4k3/8/8/8/8/6p1/6P1/6K1 w - - 0 1");
    EXPECT_EQ(storm.pawnSide[Black].storm, (RefPair{540, 0}));
}

TEST_F(ReferenceEvaluation, PassedPawnLists) {
    const struct {
        const char* fen;
        const char* white;
    } cases[] = {
        {"4k3/8/8/3p4/4P3/8/8/4K3 w - - 0 1", ""},          // enemy pawn one rank ahead beside it
        {"4k3/8/8/8/4P3/3p4/8/4K3 w - - 0 1", "e4"},        // enemy pawn one rank behind
        {"4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1", "a2b2c2d2e2f2g2h2"},
        {"4k3/8/8/8/8/P7/P7/4K3 w - - 0 1", "a3"},          // the rear pawn of a doubled file is not passed
    };
    for (const auto& c : cases) {
        ReferenceBreakdown b = breakdownOf(c.fen);
        std::string list;
        // Joining the names checks the number of passed pawns, their squares and their order in
        // one comparison; the row with eight pawns fixes the order as a-file to h-file.
        for (int k = 0; k < b.passedCount[White]; k++) list += squareName(b.passed[White][k]);
        EXPECT_EQ(list, c.white) << c.fen;
    }
}

TEST_F(ReferenceEvaluation, PieceTerms) {
    struct Case {
        const char* what;
        const char* fen;
        // A function is used here because these terms are elements of per-colour arrays, which a
        // pointer to member cannot reach. The lambdas below capture nothing, so they convert to
        // this plain pointer type.
        RefPair* (*term)(ReferenceBreakdown&);
        RefPair expected;
    };
    auto pieces = [](ReferenceBreakdown& b) { return &b.pieceTerms[White]; };
    auto mobility = [](ReferenceBreakdown& b) { return &b.mobility[White]; };
    auto mix = [](ReferenceBreakdown& b) { return &b.pieceMix[White]; };
    auto outposts = [](ReferenceBreakdown& b) { return &b.outposts[White]; };
    auto passers = [](ReferenceBreakdown& b) { return &b.passers[White]; };
    auto blackPassers = [](ReferenceBreakdown& b) { return &b.passers[Black]; };
    // Expected values are left as sums so that a mismatch can be traced to one part. The rook on
    // an open file is -25 x (0 - 5) = 125 plus 180 for the file, and the seventh rank adds (65,
    // 175) to that. The two rows on the e6 passer share one position: White is paid for the pawn,
    // and Black gets (50, 300) for the rook behind it though Black has no pawn at all.
    const Case cases[] = {
        // No own pawns: each rook also gets (-25, -25) x (0 - 5).
        {"rook on a file without pawns", "4k3/8/8/8/8/8/8/R3K3 w - - 0 1", pieces, {125 + 180, 125 + 180}},
        {"rook facing a defended pawn", "4k3/8/1p6/p7/8/8/8/R3K3 w - - 0 1", pieces, {125 + 30, 125 + 50}},
        {"rook facing a lone pawn", "4k3/8/8/p7/8/8/8/R3K3 w - - 0 1", pieces, {125 + 70, 125 + 90}},
        {"rook on the seventh, king on the eighth", "4k3/R7/8/8/8/8/8/4K3 w - - 0 1", pieces,
         {125 + 180 + 65, 125 + 180 + 175}},
        {"two rooks and a queen", "4k3/8/8/8/8/8/8/R2QK2R w - - 0 1", mix, {-205, -295}},
        {"knight a1", "4k3/8/8/8/8/8/8/N3K3 w - - 0 1", mobility, {-244, -209}},
        {"two light-squared bishops", "4k3/8/8/8/8/8/8/3BKB2 w - - 0 1", outposts, {300 + 60, 500 + 60}},
        {"passed e7 with king d7, rook a3", "8/3KP3/8/7r/8/R7/8/7k w - - 0 1", passers,
         {900 + 180 + 20, 910 - 397 + 100 + 2633 + 1080 + 80}},
        {"passed e3 gets the base only", "4k3/p7/8/8/8/4P3/8/4K3 w - - 0 1", passers, {0, 70}},
        {"rook behind the passer e6 attacks its path", "k7/8/4P3/8/8/8/6K1/4r3 w - - 0 1", passers,
         {540 + 60 + 12, 595 - 834 + 1068 + 360 + 48}},
        {"the rook behind e6 credits Black", "k7/8/4P3/8/8/8/6K1/4r3 w - - 0 1", blackPassers, {50, 300}},
        {"safe knight blockading e6", "4k3/8/4p3/4N3/8/8/8/4K3 w - - 0 1", outposts, {20 + 30 + 36, 40 + 30 + 115}},
        {"bishop in front of its king", "4k3/8/8/8/8/8/4B3/4K3 w - - 0 1", outposts, {55 + 30, 30}},
        {"knight behind its pawn", "4k3/7p/8/8/3P4/3N4/8/4K3 w - - 0 1", outposts, {36 + 30, 30}},
    };
    for (const Case& c : cases) {
        // The breakdown must be a named, non-const object, since the accessor returns a pointer
        // into it that is read on the next line.
        ReferenceBreakdown b = breakdownOf(c.fen);
        EXPECT_EQ(*c.term(b), c.expected) << c.what;
    }
    // A Black queen hit by a knight and a pawn is one threat.
    EXPECT_EQ(breakdownOf("4k3/8/8/3q4/4P3/2N5/8/4K3 w - - 0 1").threatCount[White], 1);
}

TEST_F(ReferenceEvaluation, KingSafety) {
    ReferenceBreakdown start = breakdownOf(StartFen);
    // The start position is symmetric, so both colours must give identical values; a difference
    // would mean that a rule treats ranks or colours unevenly.
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(start.kingAttack[c], 3);
        EXPECT_EQ(start.castling[c], (RefPair{210, 0}));
        EXPECT_EQ(start.pawnSide[c].walledIn, (RefPair{-100, -180}));
    }

    // Queen h5 and bishop d3 against g8: the queen meets the ring (2), checks on h8 and f7 lose her (1
    // each), on h7 the bishop holds her (12); the bishop meets the ring (2) and checks safely on h7 (3).
    ReferenceBreakdown attack = breakdownOf("6k1/5pp1/8/7Q/8/3B4/8/6K1 w - - 0 1");
    // The queen brings 2 + 1 + 1 + 12 = 16 and the bishop 2 + 3 = 5, together 21.
    EXPECT_EQ(attack.kingAttack[White], 21);
    EXPECT_EQ(attack.contactCheckCount, 3);
    EXPECT_EQ(attack.kingAttack[Black], 0);
    // A queen with one distant safe check.
    EXPECT_EQ(breakdownOf("6k1/5ppp/8/8/8/8/8/3Q2K1 w - - 0 1").kingAttack[White], 3);

    // The reference picks up the option when it is called, so no initEvaluation is needed around
    // this change. The breakdown keeps plain results, which is why the option can be restored
    // before the checks.
    const int saved = kingSafetyAggressiveness;
    kingSafetyAggressiveness = 0;
    ReferenceBreakdown calm = breakdownOf("r3k2r/pppq1ppp/2n5/8/8/5N2/PPPQ1PPP/R3K2R w KQkq - 0 1");
    kingSafetyAggressiveness = saved;
    for (int c = 0; c < 2; c++) {
        EXPECT_EQ(calm.pawnSide[c].shelter, (RefPair{}));
        EXPECT_EQ(calm.pawnSide[c].storm, (RefPair{}));
        EXPECT_EQ(calm.kingDanger[c], (RefPair{}));
        // The castling term does not depend on the king-safety factor: it is still 210 at factor
        // 0, while shelter, storm and danger vanish.
        EXPECT_EQ(calm.castling[c], (RefPair{210, 0}));
    }
}

// The bonus is relative to White, not to the side to move or the stronger side. Rook against
// bishop costs the rook's owner 1500, so it reads -1500 when White has the rook and 1500 when
// Black has it; the scale 0.3 is the same for both.
TEST_F(ReferenceEvaluation, MaterialTableBonusFollowsTheOwner) {
    ReferenceBreakdown w = breakdownOf("4k3/8/8/3b4/8/8/8/R3K3 w - - 0 1");
    ReferenceBreakdown b = breakdownOf("4k3/8/8/3r4/8/8/8/B3K3 w - - 0 1");
    EXPECT_EQ(w.materialBonus, -1500);
    EXPECT_EQ(b.materialBonus, 1500);
    EXPECT_EQ(w.materialScale, 0.3);
    EXPECT_EQ(b.materialScale, 0.3);
    EXPECT_FALSE(breakdownOf("4k3/8/8/3b4/8/8/4P3/2BBK3 w - - 0 1").materialEntry);  // KBBP vs KB
}

// ---------------------------------------------------------------------------------------------
// evaluate against the reference.


int sizeFromEnvironment(const char* name, int fallback) {
    // The fallback applies just when the variable is unset. A value that does not start with a
    // number becomes 0 through atoi.
    const char* text = std::getenv(name);
    return text ? std::atoi(text) : fallback;
}

// The engine's own terms of a position, side by side, to trace a difference to its term.
std::string engineTerms(const Position& p) {
    // The entry is computed afresh in a local, so the report shows what the code works out now and
    // leaves the pawn table as it was.
    PawnEntry entry;
    computePawnEntry(p, entry);
    EvalState s{};
    computeTerms(p, entry, s);
    std::ostringstream out;
    for (int c = 0; c < 2; c++)
        out << (c == White ? "White:" : "Black:") << " structure " << refPairOf(pawnStructureTerms(p, c))
            << " shelter+storm+walled " << refPairOf(kingShelterTerms(p, c)) << " kingAttack "
            << s.kingAttackCount[c] << " acc " << refPairOf(s.acc[c]) << " W " << s.weight[c] << " C " << s.count[c]
            << "\n";
    return out.str();
}

// What evaluate gets wrong on q against the reference, with fresh caches and then with its pawn entry cached.
std::string differences(const Position& q, ReferenceBreakdown& b) {
    // A zero key makes the lookup miss, so evaluate has to compute the score instead of returning
    // one left from an earlier position or setting.
    evalCache[q.key & EvalCacheMask].key = 0;
    // This is a reference into the table, so after evaluate has run, the checks below see the
    // entry it stored there.
    PawnEntry& slot = pawnHashTable[q.pawnKey & PawnTableMask];
    slot.key = 0;
    int real = evaluate(q);
    int reference = referenceEvaluate(q, &b);

    std::string problems;
    if (real != reference)
        problems += "evaluate " + std::to_string(real) + ", reference " + std::to_string(reference) + "\n";
    // Positions with an exact evaluator are thus compared on the final score alone; the
    // accumulator and warm-cache checks are skipped as well.
    if (b.evaluator) return problems;  // no pawn entry is made for an exact evaluator
    if (slot.key != q.pawnKey) {
        problems += "pawn entry not stored\n";
    } else {
        RefPair score = refPairOf(slot.score);
        if (score != b.pawnScore)
            problems += "pawn entry (" + std::to_string(score.mg) + "," + std::to_string(score.eg) + ")\n";
        for (int c = 0; c < 2; c++) {
            std::string inEntry, inReference;
            // The engine's list ends at a zero square, but eight passed pawns fill it and leave no
            // room for that end mark. The test k < 8 must therefore come first, or the loop would
            // read past the array.
            for (int k = 0; k < 8 && slot.passed[c][k]; k++) inEntry += squareName(slot.passed[c][k]);
            for (int k = 0; k < b.passedCount[c]; k++) inReference += squareName(b.passed[c][k]);
            // The strings also compare order, so engine and reference have to list passed pawns in
            // the same sequence.
            if (inEntry != inReference)
                problems += std::string(c == White ? "White" : "Black") + " passed " + inEntry + " vs " +
                            inReference + "\n";
        }
    }
    // The accumulators in millipawns, before rounding can hide a small slip.
    EvalState terms{};
    computeTerms(q, slot, terms);
    for (int c = 0; c < 2; c++) {
        const char* side = c == White ? "White" : "Black";
        if (refPairOf(terms.acc[c]) != b.acc[c])
            problems += std::string(side) + " accumulator (" + std::to_string(pairOpening(terms.acc[c])) + "," +
                        std::to_string(pairEndgame(terms.acc[c])) + ")\n";
        if (terms.kingAttackCount[c] != b.kingAttack[c])
            problems += std::string(side) + " king attack " + std::to_string(terms.kingAttackCount[c]) + "\n";
        if (terms.weight[c] != b.weight[c] || terms.count[c] != b.count[c])
            problems += std::string(side) + " weight " + std::to_string(terms.weight[c]) + " count " +
                        std::to_string(terms.count[c]) + "\n";
    }

    // Only the evaluation cache is cleared this time. The pawn entry stays, so the second call
    // takes the path that reads it from the table.
    evalCache[q.key & EvalCacheMask].key = 0;
    int warm = evaluate(q);
    // The comparison is with the engine's first answer, not the reference, so this line reports a
    // fault of the cached path even when both answers differ from the reference.
    if (warm != real) problems += "with the pawn entry cached: " + std::to_string(warm) + "\n";
    return problems;
}

void reportDifference(const Position& q, const std::string& problems, const ReferenceBreakdown& b) {
    // ADD_FAILURE does not stop the test, so the run goes on to later positions. The FEN comes
    // first so that the position can be set up again by itself.
    ADD_FAILURE() << positionFen(q) << "\n"
                  << problems << "--- engine\n"
                  << engineTerms(q) << "--- reference\n"
                  << describeBreakdown(b);
}

void compareOnRandomPlay(int games, int plies, uint32_t seed) {
    int compared = 0, failures = 0, evaluators = 0, scaled = 0, highPhase = 0, passers = 0, maxAttack = 0;
    // The callback captures the counters by reference, and differences fills b, from which the
    // coverage counts are taken.
    forRandomPositions(games, plies, seed, [&](const Position& q) {
        ReferenceBreakdown b;
        std::string problems = differences(q, b);
        compared++;
        evaluators += b.evaluator != 0;
        scaled += b.materialEntry && !b.evaluator;
        highPhase += q.phase > 96;
        passers += b.passedCount[White] + b.passedCount[Black] > 0;
        maxAttack = std::max({maxAttack, b.kingAttack[White], b.kingAttack[Black]});
        // The increment sits behind the && so that it runs for each failing position, while only
        // the first 12 are printed in full. The total is still checked at the end.
        if (!problems.empty() && ++failures <= 12) reportDifference(q, problems, b);
    });
    EXPECT_EQ(failures, 0) << "of " << compared << " positions";
    // The counts show whether the games reached the special rules at all; a run without failures
    // says little about a rule whose count is 0.
    std::printf("[ compared ] %d positions: %d by endgame evaluators, %d scaled by the material table, %d of "
                "phase above 96, %d with passed pawns; largest king-attack count %d\n",
                compared, evaluators, scaled, highPhase, passers, maxAttack);
}

// A fixture of its own repeats the set-up, so this suite also works when a filter leaves the other
// one out.
class DifferentialEvaluation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }
};

TEST_F(DifferentialEvaluation, RandomPlayMatchesTheReference) {
    compareOnRandomPlay(sizeFromEnvironment("ORVEND_DIFFERENTIAL_GAMES", 96), 100, 20261215);
}

// Rules that random play seldom or never reaches, with either side to move and in the mirror.
TEST_F(DifferentialEvaluation, RareRulesMatchTheReference) {
    const char* fens[] = {
        "k7/P7/8/8/8/8/8/4K1N1 w - - 0 1",                   // knight and rook pawn: drawn
        "1k6/8/P7/8/8/8/8/2B3K1 b - - 0 1",                  // bishop of the wrong colour: drawn
        "4k3/8/8/8/8/8/PPPPPPPP/4K3 w - - 0 1",              // eight passed pawns fill the list
        "4Q3/4n3/4R3/8/8/1k2p3/8/7K w - - 0 1",              // two heavy pieces behind a passed pawn
        "1qb1rrk1/8/8/pppp4/PPPP4/8/7P/1QB1RRK1 w - - 0 1",  // opposite bishops early in the game
        "6k1/5pp1/8/7Q/8/3B4/8/6K1 w - - 0 1",               // contact checks
    };
    for (const char* fen : fens)
        for (int mirrored = 0; mirrored < 2; mirrored++)
            for (int side = 0; side < 2; side++) {
                // This position only serves to write the FEN text, so it is not refreshed; q,
                // which is evaluated, must be.
                Position p{};
                ASSERT_TRUE(parseFen(p, fen));
                std::string text = mirrored ? mirroredFen(p) : positionFen(p);
                // The side letter follows the first space. Overwriting it alone keeps the FEN
                // consistent because none of these positions has castling rights or an en passant
                // square.
                text[text.find(' ') + 1] = side == White ? 'w' : 'b';
                Position q{};
                if (!parseFen(q, text.c_str())) continue;  // the side not to move would be in check
                refreshIncremental(q);
                ReferenceBreakdown b;
                std::string problems = differences(q, b);
                if (!problems.empty()) reportDifference(q, problems, b);
            }
}

// Other settings of the king-safety factor reshape shelter, storm and danger.
TEST_F(DifferentialEvaluation, RandomPlayMatchesTheReferenceAtOtherKingSafety) {
    const int saved = kingSafetyAggressiveness;
    for (int k : {0, 10}) {
        // The option must be set before initEvaluation, since the engine's tables are built from
        // it. Cached scores of the previous factor do no harm inside the loop, because differences
        // clears the slot before it evaluates.
        kingSafetyAggressiveness = k;
        initEvaluation();
        compareOnRandomPlay(16, 80, 77 + k);
    }
    // The failures reported in the loop are non-fatal, so these lines are reached and later tests
    // find the usual tables. A fatal assertion placed directly in this test would skip them.
    kingSafetyAggressiveness = saved;
    initEvaluation();
    // initEvaluation keeps the evaluation cache: forget the values made with the other factors.
    for (EvalCacheEntry& e : evalCache) e.key = 0;
}

// The long run (label "slow"): many more games.
TEST_F(DifferentialEvaluation, DISABLED_ManyGamesMatchTheReference) {
    // GoogleTest skips names starting with DISABLED_ unless disabled tests are asked for. The
    // environment variable is the one used by the short run, so setting it replaces both game
    // counts, 96 and 1600.
    compareOnRandomPlay(sizeFromEnvironment("ORVEND_DIFFERENTIAL_GAMES", 1600), 200, 31);
}

}  // namespace
