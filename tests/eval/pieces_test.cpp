// Piece terms: mobility, file and mix rules, threats, outposts and pairs, and a square-by-square
// reference of every side-accumulator term compared with the real one over random positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "board/fen.h"
#include "eval/evaluate.h"
#include "eval/kingattack.h"
#include "eval/passers.h"
#include "eval/pawns.h"
#include "eval/pieces.h"
#include "movegen/see.h"
#include "shell/options.h"
#include "support/randomplay.h"

namespace {

// The suite builds the evaluation tables once, before its first test, and the tests share them. A
// test that rebuilds them with another option value must put the old value back and rebuild again.
class PiecesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initEvaluation(); }

    // A FEN that does not parse is reported with its text, but EXPECT_TRUE does not stop the test,
    // so the later checks of that case run on whatever was filled in.
    static Position parse(const char* fen) {
        Position p{};
        EXPECT_TRUE(parseFen(p, fen)) << fen;
        refreshIncremental(p);
        return p;
    }
};

// The accumulators after every term, with the pawn entry the state points to.
struct Terms {
    // Held next to the state because the state keeps a pointer to it, so both must live equally
    // long. A copy of a Terms would still point into the original.
    PawnEntry pawns;
    EvalState s;
};

void computeAll(const Position& p, Terms& t) {
    // The pawn entry has to be computed first, since the terms read its score and its lists of
    // passed pawns.
    computePawnEntry(p, t.pawns);
    computeTerms(p, t.pawns, t.s);
}

// The accumulator of side c after the start and the piece loops only (no threats, passers or outposts).
ScorePair afterPieces(const Position& p, int c) {
    EvalState s;
    // The attack sets of both sides are filled before either side is scored, because scoring one
    // side needs the pawn and knight attacks of the other: they decide which squares count for
    // mobility and for safe checks.
    for (int side = White; side <= Black; side++) {
        s.acc[side] = castlingBonus(p, side);
        s.pawnAttacks[side] = pawnAttacksOf(side, p.pieces[side][Pawn]);
        s.knightAttacks[side] = knightAttacksOf(p.pieces[side][Knight]);
    }
    scorePieces(p, s, White);
    scorePieces(p, s, Black);
    return s.acc[c];
}

::testing::AssertionResult samePair(ScorePair actual, int opening, int endgame) {
    // The packed pair is split into its two halves, so a failure shows which of opening and
    // endgame is off instead of one packed number.
    if (pairOpening(actual) == opening && pairEndgame(actual) == endgame) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << pairOpening(actual) << ", " << pairEndgame(actual)
                                         << "), want (" << opening << ", " << endgame << ")";
}

// Checks the end rows and some middle rows of each table, so the later tests can use table entries
// as expected values.
TEST_F(PiecesTest, MobilityTablesHoldTheirRows) {
    EXPECT_TRUE(samePair(knightMobility[0], -548, -470));
    EXPECT_TRUE(samePair(knightMobility[4], -244, -209));
    EXPECT_TRUE(samePair(knightMobility[15], 224, 191));
    EXPECT_TRUE(samePair(bishopMobility[0], -443, -443));
    EXPECT_TRUE(samePair(bishopMobility[7], 0, 0));
    EXPECT_TRUE(samePair(bishopMobility[15], 301, 301));
    EXPECT_TRUE(samePair(rookMobility[0], -206, -412));
    EXPECT_TRUE(samePair(rookMobility[15], 108, 217));
    EXPECT_TRUE(samePair(queenMobility[0], -320, -469));
    EXPECT_TRUE(samePair(queenMobility[14], 0, 0));
    EXPECT_TRUE(samePair(queenMobility[31], 208, 306));
    // From the second threat on the count is raised by two before it is multiplied by (100, 120):
    // 1 gives (100, 120), 2 counts as 4 and gives (400, 480), 17 counts as 19 and gives (1900,
    // 2280).
    const int threatRows[][3] = {{0, 0, 0}, {1, 100, 120}, {2, 400, 480}, {3, 500, 600}, {4, 600, 720}, {17, 1900, 2280}};
    for (const auto& r : threatRows) EXPECT_TRUE(samePair(threatBonus[r[0]], r[1], r[2])) << "threats " << r[0];
}

// Each case differs from its base only by the feature: the difference of White's accumulator is the term.
TEST_F(PiecesTest, SingleTermsByDifference) {
    // The bases are chosen so that all other terms cancel. In the rook cases the pawn moves
    // between h2 and e4 instead of vanishing, which keeps the pawn count, and with it the knight
    // and rook terms that depend on it, the same on both sides of the difference.
    const struct {
        const char* what;
        const char* fen;
        const char* base;
        int opening, endgame;
    } cases[] = {
        // Rook e1 looks up its file past the knight on e2; the base closes the file with a pawn of ours.
        {"rook, no pawn on the file", "7k/7p/8/8/8/8/4N2P/4R1K1 w - - 0 1", "7k/7p/8/8/4P3/8/4N3/4R1K1 w - - 0 1",
         180, 180},
        {"rook, their pawn defended by another", "7k/3p4/4p3/8/8/8/4N2P/4R1K1 w - - 0 1",
         "7k/3p4/4p3/8/4P3/8/4N3/4R1K1 w - - 0 1", 30, 50},
        {"rook, their pawn undefended", "7k/8/4p3/8/8/8/4N2P/4R1K1 w - - 0 1",
         "7k/8/4p3/8/4P3/8/4N3/4R1K1 w - - 0 1", 70, 90},
        // Knight a1, b3 and c2 free: two mobility squares both ahead, index 4; no pawns, so (25, 25) x -5.
        {"knight in the corner", "7k/8/8/8/8/8/8/N5K1 w - - 0 1", "7k/8/8/8/8/8/8/6K1 w - - 0 1", -244 - 125,
         -209 - 125},
        // A rook boxed in on h1 (one mobility square, g1) adds its own terms and the two-rook correction.
        {"second rook", "7k/8/8/8/3R4/8/P6P/1Q4KR w - - 0 1", "7k/8/8/8/3R4/8/P6P/1Q4K1 w - - 0 1",
         -167 + 75 - 125, -333 + 75 - 175},
        // A third rook boxed in on a1: its own terms only, no correction again.
        {"third rook", "7k/8/8/8/3R4/8/P6P/RQ4KR w - - 0 1", "7k/8/8/8/3R4/8/P6P/1Q4KR w - - 0 1", -167 + 75,
         -333 + 75},
        // Bishop d3 and a Black knight three ranks up its file, in Black's half; the base has the knight on b8.
        {"knight three ranks from the bishop, in their half", "k7/8/3n4/8/8/3B4/8/K7 w - - 0 1",
         "kn6/8/8/8/8/3B4/8/K7 w - - 0 1", 15, 25},
        // The knight must stand in their half, not the bishop: d6 and d3 the other way round give nothing.
        {"knight three ranks from the bishop, in our half", "k7/8/3B4/8/8/3n4/8/K7 w - - 0 1",
         "kn6/8/3B4/8/8/8/8/K7 w - - 0 1", 0, 0},
        // Rook on the 7th rank against a king on the back rank (g8), the base with that king on f6.
        {"rook on the seventh", "6k1/6pR/6P1/8/8/8/8/6K1 w - - 0 1", "8/6pR/5kP1/8/8/8/8/6K1 w - - 0 1", 65, 175},
    };
    // Without king danger a case may move the enemy king.
    const int saved = kingSafetyAggressiveness;
    // The option is read when the tables are built, so it takes effect only through the
    // initEvaluation call that follows.
    kingSafetyAggressiveness = 0;
    initEvaluation();
    for (const auto& c : cases) {
        // Only the piece loops are run, so threats, passers and outposts that differ between the
        // two positions cannot leak into the difference.
        ScorePair diff = pairSub(afterPieces(parse(c.fen), White), afterPieces(parse(c.base), White));
        EXPECT_TRUE(samePair(diff, c.opening, c.endgame)) << c.what;
    }
    // Restored and rebuilt because the tables outlive this test. The loop uses EXPECT rather than
    // ASSERT, so a failing case still reaches this point.
    kingSafetyAggressiveness = saved;
    initEvaluation();
}

TEST_F(PiecesTest, WeightAndCountComeFromThePieceLoop) {
    Terms t;
    computeAll(parse("r1b1k3/8/2n5/8/8/8/2Q5/RN2K1NB w - - 0 1"), t);
    // White has a rook (40), two knights (24 each), a bishop (28) and a queen (72), so five
    // pieces. The kings add neither weight nor count.
    EXPECT_EQ(t.s.weight[White], 40 + 24 + 24 + 28 + 72);
    EXPECT_EQ(t.s.count[White], 5);
    EXPECT_EQ(t.s.weight[Black], 40 + 28 + 24);
    EXPECT_EQ(t.s.count[Black], 3);
}

// The threat term alone: the accumulator before and after scoreThreats.
TEST_F(PiecesTest, ThreatsCountEachPieceOnce) {
    // The count is the number of Black pieces under threat, not the number of attackers: the queen
    // on d5 is hit by both c3 and e4 and still counts once.
    const struct {
        const char* what;
        const char* fen;
        int count;
    } cases[] = {
        {"queen hit by knight and pawn", "4k3/8/8/3q4/4P3/2N5/8/4K3 w - - 0 1", 1},
        {"queen by a rook, knight by a pawn", "4k3/8/3n4/4P3/8/8/3R4/3qK3 w - - 0 1", 2},
        {"defended rook hit by a bishop", "3rk3/8/8/8/7B/8/8/4K3 w - - 0 1", 1},
        {"undefended knight hit by a knight, undefended rook by a rook only", "k7/8/8/r6R/8/2n5/4N3/4K3 w - - 0 1", 1},
        {"defended pawn hit by a queen", "4k3/8/8/2p5/3p4/8/8/Q3K3 w - - 0 1", 0},
        {"undefended pawn hit by a queen", "4k3/8/8/8/3p4/8/8/Q3K3 w - - 0 1", 1},
    };
    for (const auto& c : cases) {
        Position p = parse(c.fen);
        Terms t;
        computePawnEntry(p, t.pawns);
        EvalState& s = t.s;
        s.pawns = &t.pawns;
        // Starting at zero is enough here, as only the change made by scoreThreats is compared.
        // The castling bonus would cancel anyway.
        for (int side = White; side <= Black; side++) {
            s.acc[side] = 0;
            s.pawnAttacks[side] = pawnAttacksOf(side, p.pieces[side][Pawn]);
            s.knightAttacks[side] = knightAttacksOf(p.pieces[side][Knight]);
        }
        scorePieces(p, s, White);
        scorePieces(p, s, Black);
        // Taken after both sides' piece loops, which also write to the accumulators and must run
        // before the threats are scored.
        ScorePair before = s.acc[White];
        scoreThreats(p, s);
        EXPECT_EQ(pairSub(s.acc[White], before), threatBonus[c.count]) << c.what;
    }
}

// The outpost group alone: with no Black pawn every square is safe for White.
TEST_F(PiecesTest, OutpostsBlockadesAndPairs) {
    // Both accumulators are checked, because the group can give something to each side in the same
    // position, as the rook on a8 does in the last case.
    const struct {
        const char* what;
        const char* fen;
        int whiteOpening, whiteEndgame, blackOpening, blackEndgame;
    } cases[] = {
        // Two pieces against none is also a majority.
        {"two light-squared bishops are a pair", "4k3/8/8/8/8/8/8/2K1B1B1 w - - 0 1", 2 * 30 + 300 + 300,
         2 * 30 + 500 + 300, 0, 0},
        {"bishop in front of the king", "4k3/8/8/8/8/8/2B5/2K5 w - - 0 1", 30 + 55, 30, 0, 0},
        {"knight behind its pawn", "4k3/8/8/8/8/3P4/3N4/4K3 w - - 0 1", 30 + 36, 30, 0, 0},
        // The knight on e5 is safe and stands on the stop square of e6: blockade, blocked pawn, outpost.
        {"blockading knight", "4k3/8/4p3/4N3/8/8/8/4K3 w - - 0 1", 20 + 30 + 36, 40 + 30 + 115, 0, 0},
        // The knight on d5 stands where c6 or e6 could attack after their advance: not safe.
        {"knight on an unsafe square", "4k3/2p5/8/3N4/8/8/8/4K3 w - - 0 1", 0, 0, 0, 0},
        // White has three pieces more: majority. Black's rook on a8 is safe from White's lone pawn.
        {"piece majority", "r3k3/8/8/8/8/8/P7/1NBQK1N1 w - - 0 1", 3 * 30 + 300, 3 * 30 + 300, 30, 30},
    };
    for (const auto& c : cases) {
        Position p = parse(c.fen);
        Terms t;
        computeAll(p, t);
        EvalState s = t.s;
        // Undo the group by recomputing everything up to it.
        EvalState before;
        // The passed pawn step reads its list through this pointer, so it must be set before
        // scorePassedPawns runs.
        before.pawns = &t.pawns;
        // Unlike in the threat test the start value matters: the result is subtracted from a
        // complete evaluation, so the castling bonus has to be in both.
        for (int side = White; side <= Black; side++) {
            before.acc[side] = castlingBonus(p, side);
            before.pawnAttacks[side] = pawnAttacksOf(side, p.pieces[side][Pawn]);
            before.knightAttacks[side] = knightAttacksOf(p.pieces[side][Knight]);
        }
        scorePieces(p, before, White);
        scorePieces(p, before, Black);
        scoreThreats(p, before);
        // Both sides' passers are scored before anything is compared, since scoring one side's
        // pawn can also credit the opponent, for a king near the promotion square or a rook behind
        // the pawn.
        scorePassedPawns(p, before, White);
        scorePassedPawns(p, before, Black);
        EXPECT_TRUE(samePair(pairSub(s.acc[White], before.acc[White]), c.whiteOpening, c.whiteEndgame)) << c.what;
        EXPECT_TRUE(samePair(pairSub(s.acc[Black], before.acc[Black]), c.blackOpening, c.blackEndgame)) << c.what;
    }
}

// ---------------------------------------------------------------------------------------------
// Reference: the terms written plainly from their definitions, square by square, walking rays
// instead of looking attacks up.

struct Board {
    int colour[64];  // -1 empty
    int type[64];
};

Board boardOf(const Position& p) {
    Board b;
    for (int sq = 0; sq < 64; sq++) {
        // Both arrays are set for an empty square, because later code often tests only one of
        // them, such as the type when looking for pawns or kings.
        b.colour[sq] = -1;
        b.type[sq] = NoPiece;
        for (int c = White; c <= Black; c++)
            for (int t = Pawn; t <= King; t++)
                if (p.pieces[c][t] >> sq & 1) b.colour[sq] = c, b.type[sq] = t;
    }
    return b;
}

bool inside(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
// The number of king moves on an empty board: from h2 to e7 the files differ by 3 and the ranks by
// 5, which gives 5.
int distance(int a, int b) { return std::max(std::abs(fileOf(a) - fileOf(b)), std::abs(rankOf(a) - rankOf(b))); }

// Squares a piece of the given type and colour on sq attacks, rays ending at the first occupied square.
Bitboard attacksFrom(const Board& b, int sq, int type, int colour) {
    static const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    // The order matters: the first four directions are diagonal, the last four straight. The line
    // pieces below pick their part by index, and the king takes one step in each of the eight.
    static const int dirs[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int f = fileOf(sq), r = rankOf(sq);
    Bitboard out = 0;
    auto add = [&](int file, int rank) {
        if (inside(file, rank)) out |= bit(rank * 8 + file);
    };
    if (type == Pawn) {
        int ahead = colour == White ? 1 : -1;
        add(f - 1, r + ahead);
        add(f + 1, r + ahead);
    } else if (type == Knight) {
        for (auto& k : knight) add(f + k[0], r + k[1]);
    } else if (type == King) {
        for (auto& d : dirs) add(f + d[0], r + d[1]);
    } else {
        // A bishop uses directions 0 to 3, a rook 4 to 7 and a queen all of them.
        int first = type == Rook ? 4 : 0, last = type == Bishop ? 4 : 8;
        for (int d = first; d < last; d++)
            for (int file = f + dirs[d][0], rank = r + dirs[d][1]; inside(file, rank);
                 file += dirs[d][0], rank += dirs[d][1]) {
                // The square is added before the test for a piece, so the first occupied square
                // counts as attacked whichever side owns it. That is how a piece's defence of its
                // own men shows up in the result.
                out |= bit(rank * 8 + file);
                if (b.colour[rank * 8 + file] >= 0) break;
            }
    }
    return out;
}

// Union of the attacks of every piece of colour c of the type (0: pawns to queens, king excluded).
Bitboard attacksOfType(const Board& b, int c, int type) {
    // Type 0 can stand for the whole group because piece types start at 1. Leaving the king out of
    // it matters for the passed pawns, whose path is judged without king attacks.
    Bitboard out = 0;
    for (int sq = 0; sq < 64; sq++)
        if (b.colour[sq] == c && (type ? b.type[sq] == type : b.type[sq] != King))
            out |= attacksFrom(b, sq, b.type[sq], c);
    return out;
}

bool onDiagonal(int a, int b) { return std::abs(fileOf(a) - fileOf(b)) == std::abs(rankOf(a) - rankOf(b)); }
bool onStraight(int a, int b) { return fileOf(a) == fileOf(b) || rankOf(a) == rankOf(b); }

// No piece strictly between a and b (squares not on a common line have nothing between them).
bool nothingBetween(const Board& b, int from, int to) {
    // The early return also protects the loop: without a common line the steps would miss the
    // target and run off the board.
    if (from == to || !(onDiagonal(from, to) || onStraight(from, to))) return true;
    int df = (fileOf(to) > fileOf(from)) - (fileOf(to) < fileOf(from));
    int dr = (rankOf(to) > rankOf(from)) - (rankOf(to) < rankOf(from));
    // Both ends are left out. From a1 (0) to c3 (18) the step is 9, so only b2 (9) is looked at.
    for (int sq = from + dr * 8 + df; sq != to; sq += dr * 8 + df)
        if (b.colour[sq] >= 0) return false;
    return true;
}

ScorePair plus(ScorePair acc, int opening, int endgame) { return pairAdd(acc, makePair(opening, endgame)); }

// The castling bonus must be in acc before referencePieces runs, as that function adds to it. It
// also fills the attack counts, weights and piece counts, and the majority rule needs the piece
// counts of both sides.
struct Reference {
    ScorePair acc[2];
    int attackCount[2];
    int weight[2], count[2];
};

void referencePieces(const Position& p, const Board& b, int c, Reference& ref) {
    const int them = c ^ 1;
    int t = -1, pawnCount = 0;
    // Finds the enemy king and counts our pawns. The enemy king must be on the board, since its
    // square is used as a table index below.
    for (int sq = 0; sq < 64; sq++) {
        if (b.colour[sq] == them && b.type[sq] == King) t = sq;
        if (b.colour[sq] == c && b.type[sq] == Pawn) pawnCount++;
    }
    const Bitboard theirPawnAttacks = attacksOfType(b, them, Pawn);
    const Bitboard theirKnightAttacks = attacksOfType(b, them, Knight);
    auto attacked = [](Bitboard set, int sq) { return (set >> sq & 1) != 0; };
    // A square counts for mobility unless our own pawn stands on it or their pawns attack it. The
    // exception is an attacked square holding a piece of theirs other than a pawn: capturing that
    // still counts.
    auto mobile = [&](int q) {
        bool x = attacked(theirPawnAttacks, q) && !(b.colour[q] == them && b.type[q] != Pawn);
        return !(b.colour[q] == c && b.type[q] == Pawn) && !x;
    };
    // Squares from which a check counts. Our own pieces and squares covered by their knights are
    // out. Squares covered by their pawns are out too, unless something of theirs, a pawn
    // included, can be captured there.
    auto inArea = [&](int q) {
        return b.colour[q] != c && !attacked(theirKnightAttacks, q) &&
               !(attacked(theirPawnAttacks, q) && b.colour[q] != them);
    };
    auto ahead = [&](int q, int s) { return c == White ? rankOf(q) > rankOf(s) : rankOf(q) < rankOf(s); };

    ScorePair acc = ref.acc[c];
    // The attack count does not start at zero but at a value for the square of the enemy king,
    // before any attacker is added.
    int a = kingExposure[them][t];
    int rooks = 0, queens = 0;
    ref.weight[c] = ref.count[c] = 0;
    for (int type = Knight; type <= Queen; type++)
        for (int s = 0; s < 64; s++) {
            if (b.colour[s] != c || b.type[s] != type) continue;
            const Bitboard att = attacksFrom(b, s, type, c);
            int mobility = 0, mobilityAhead = 0;
            bool ring = false;
            for (int q = 0; q < 64; q++) {
                if (!attacked(att, q)) continue;
                if (mobile(q)) mobility++, mobilityAhead += ahead(q, s);
                // True once the piece attacks a square next to the king. The king's own square has
                // distance 0 and does not count, and several such squares still add the bonus
                // once.
                ring |= distance(q, t) == 1;
            }
            ref.count[c]++;
            if (type == Knight) {
                // Each pawn of ours above five is worth (25, 25) to a knight and each one below
                // costs as much, so with two pawns a knight loses 75. Rooks get the same amount
                // with the sign turned.
                acc = plus(acc, 25 * (pawnCount - 5), 25 * (pawnCount - 5));
                // Squares ahead are counted twice. From a1 a knight reaches b3 and c2, both ahead,
                // so the index is 2 + 2 = 4.
                acc = pairAdd(acc, knightMobility[mobility + mobilityAhead]);
                ref.weight[c] += 24;
                a += ring ? 4 : 0;
                for (int q = 0; q < 64; q++) {
                    // The product is 2 only for differences of 1 and 2, a knight's jump from the
                    // king. Each such square the knight can reach adds 3 if it passes the area
                    // test.
                    int df = std::abs(fileOf(q) - fileOf(t)), dr = std::abs(rankOf(q) - rankOf(t));
                    if (attacked(att, q) && df * dr == 2 && inArea(q)) a += 3;
                }
                continue;
            }
            // Safe checks of a line piece: squares on a line through both, nothing between either.
            for (int q = 0; q < 64; q++) {
                // The king's own square is allowed here, so a piece already giving check gets 3
                // for it as well, unless their knights cover that square. The piece's own square
                // passes the line test but drops out in inArea.
                bool diagonal = q == t || onDiagonal(q, t), straight = q == t || onStraight(q, t);
                bool lineT = type == Bishop ? diagonal : type == Rook ? straight : diagonal || straight;
                bool diagonalS = q == s || onDiagonal(q, s), straightS = q == s || onStraight(q, s);
                bool lineS = type == Bishop ? diagonalS : type == Rook ? straightS : diagonalS || straightS;
                if (!lineT || !lineS || !inArea(q) || !nothingBetween(b, q, s) || !nothingBetween(b, q, t)) continue;
                // A queen check from a square next to the king depends on the exchange there: 1 if
                // it loses material, 12 if it does not. Other checks add 3, whatever the piece.
                if (type != Queen || distance(q, t) != 1)
                    a += 3;
                else
                    a += see(p, makeMoveCode(s, q), sideToMove(p) != c) < 0 ? 1 : 12;
            }
            if (type == Bishop) {
                acc = pairAdd(acc, bishopMobility[mobility]);
                // Each pawn of ours costs 20 on the bishop's square colour and earns 20 on the
                // other. For a bishop on c1, d2 has the same colour and e2 the other, so the two
                // cancel.
                for (int q = 0; q < 64; q++)
                    if (b.colour[q] == c && b.type[q] == Pawn)
                        acc = (fileOf(q) + rankOf(q)) % 2 == (fileOf(s) + rankOf(s)) % 2 ? plus(acc, -20, -20)
                                                                                        : plus(acc, 20, 20);
                a += ring ? 2 : 0;
                for (int q = 0; q < 64; q++) {
                    // The half is judged by the knight's square q, not by the bishop's.
                    bool theirHalf = c == White ? rankOf(q) >= 4 : rankOf(q) <= 3;
                    if (b.colour[q] == them && b.type[q] == Knight && fileOf(q) == fileOf(s) &&
                        std::abs(rankOf(q) - rankOf(s)) == 3 && theirHalf)
                        acc = plus(acc, 15, 25);
                }
                ref.weight[c] += 28;
            } else if (type == Rook) {
                rooks++;
                a += ring ? 3 : 0;
                // The seventh-rank bonus needs their king on its own first rank at the same time.
                bool kingHome = rankOf(t) == (them == White ? 0 : 7);
                if (kingHome && rankOf(s) == (c == White ? 6 : 1)) acc = plus(acc, 65, 175);
                acc = plus(acc, -25 * (pawnCount - 5), -25 * (pawnCount - 5));
                bool ours = false, theirs = false, defended = false;
                // The whole file is walked, not just the part ahead, so a pawn of ours behind the
                // rook closes the file too.
                for (int q = fileOf(s); q < 64; q += 8) {
                    if (b.type[q] != Pawn) continue;
                    if (b.colour[q] == c) ours = true;
                    // One pawn of theirs on the file that another pawn defends is enough to make
                    // the smaller bonus apply.
                    if (b.colour[q] == them) theirs = true, defended |= attacked(theirPawnAttacks, q);
                }
                if (!ours) acc = !theirs ? plus(acc, 180, 180) : defended ? plus(acc, 30, 50) : plus(acc, 70, 90);
                acc = pairAdd(acc, rookMobility[mobility]);
                ref.weight[c] += 40;
            } else {
                queens++;
                acc = pairAdd(acc, queenMobility[mobility]);
                a += ring ? 2 : 0;
                ref.weight[c] += 72;
            }
        }
    // A flat correction, the same for two rooks as for three. The queen and rook correction below
    // is likewise taken once.
    if (rooks >= 2) acc = plus(acc, -125, -175);
    if (queens >= 1 && rooks >= 1) acc = plus(acc, -80, -120);
    // The count is stored before it is capped, so the comparison also sees differences above 127.
    // Only the table index is limited.
    ref.attackCount[c] = a;
    ref.acc[c] = pairAdd(acc, kingDangerTable[std::min(a, 127)]);
}

void referenceThreats(const Board& b, Reference& ref) {
    for (int c = White; c <= Black; c++) {
        const int them = c ^ 1;
        // Entries 1 to 6 are filled, one per piece type; entry 0 stays unset and must not be read.
        // The defence set includes their king, so a piece guarded only by the king counts as
        // defended.
        Bitboard by[7], defence = 0;
        for (int type = Pawn; type <= King; type++) by[type] = attacksOfType(b, c, type);
        for (int type = Pawn; type <= King; type++) defence |= attacksOfType(b, them, type);
        int n = 0;
        for (int q = 0; q < 64; q++) {
            if (b.colour[q] != them) continue;
            const int type = b.type[q];
            auto hit = [&](int by_type) { return (by[by_type] >> q & 1) != 0; };
            // These threats count even against a defended piece, because the attacker is worth
            // less than its target. The king is not excluded, so a check by a pawn counts here
            // too.
            bool counted = ((type == Queen || type == Rook) && (hit(Knight) || hit(Bishop))) ||
                           (type == Queen && hit(Rook)) || (type != Pawn && hit(Pawn));
            // An undefended piece is also threatened by attackers of equal or higher value, but
            // not by its own kind for bishops, rooks and queens, which could simply capture back.
            if (!(defence >> q & 1))
                counted |= (hit(Bishop) && type != Bishop) || (hit(Queen) && type != Queen) || hit(King) ||
                           (hit(Knight) && type != Rook) || (hit(Rook) && type != Rook);
            // Adding the flag, not the hits, is what keeps a piece with several attackers at one.
            n += counted;
        }
        ref.acc[c] = pairAdd(ref.acc[c], makePair(100 * (n < 2 ? n : n + 2), 120 * (n < 2 ? n : n + 2)));
    }
}

void referencePassers(const Board& b, const PawnEntry& pawns, Reference& ref) {
    for (int c = White; c <= Black; c++) {
        const int them = c ^ 1;
        const int up = c == White ? 8 : -8;
        int ourKing = -1, theirKing = -1;
        for (int sq = 0; sq < 64; sq++)
            if (b.type[sq] == King) (b.colour[sq] == c ? ourKing : theirKing) = sq;
        // Taken on the real board, so a rook of ours behind the pawn stops at the pawn and defends
        // nothing ahead of it.
        const Bitboard ourAttacks = attacksOfType(b, c, 0), theirAttacks = attacksOfType(b, them, 0);
        // The list ends at a 0 or after eight entries. Square 0 is a1, where no pawn can stand, so
        // it is free to mark the end.
        for (int n = 0; n < 8 && pawns.passed[c][n]; n++) {
            const int sq = pawns.passed[c][n];
            // For the side's own view, i runs from 0 on the 2nd rank to 5 on the 7th, and j is 0,
            // 0, 2, 6, 12, 20. A pawn on e7 has i = 5 and j = 20, so its base is (45 x 20, 35 x
            // 26) = (900, 910).
            const int i = (c == White ? rankOf(sq) : 7 - rankOf(sq)) - 1, j = i * (i - 1);
            ScorePair& acc = ref.acc[c];
            acc = plus(acc, 45 * j, 35 * (i * i + 1));
            // Pawns on their 2nd and 3rd ranks get the base value and nothing else.
            if (i < 2) continue;
            const int stop = sq + up, promotion = c == White ? 56 + fileOf(sq) : fileOf(sq);
            acc = pairAdd(acc, passerOwnKing[i][distance(ourKing, stop)]);
            if (distance(ourKing, promotion) <= 1) acc = plus(acc, 0, 100);
            if (distance(theirKing, promotion) <= 1) ref.acc[them] = plus(ref.acc[them], 0, 100);
            bool ourRookBehind = false, theirRookBehind = false;
            int heavy = -1;  // lowest-numbered rook or queen of theirs behind
            // Runs back to the edge of the board without stopping at pieces, so a rook is credited
            // as being behind the pawn even when something stands between them.
            for (int q = sq - up; q >= 0 && q < 64; q -= up) {
                if (b.type[q] == Rook) (b.colour[q] == c ? ourRookBehind : theirRookBehind) = true;
                // Keeping the smallest square number is not symmetric: behind a White pawn it is
                // the farther piece, behind a Black one the nearer. The mirror test leaves such
                // positions out for this reason.
                if (b.colour[q] == them && (b.type[q] == Rook || b.type[q] == Queen) && (heavy < 0 || q < heavy))
                    heavy = q;
            }
            if (i >= 3 && ourRookBehind) acc = plus(acc, 50, 300);
            if (i >= 3 && theirRookBehind) ref.acc[them] = plus(ref.acc[them], 50, 300);
            acc = pairAdd(acc, passerEnemyKing[i][distance(theirKing, stop)]);
            // With the stop square occupied the path terms are dropped, pawn support included,
            // while the king and rook terms added above stay.
            if (b.colour[stop] >= 0) continue;
            bool allDefended = true, anyAttacked = false, attackedUndefended = false, ownOnPath = false;
            bool throughPawn = false;
            if (heavy >= 0) {
                throughPawn = true;
                // Another rook or queen of theirs in between does not cut the line, but any other
                // piece does.
                for (int q = heavy + (heavy < sq ? 8 : -8); q != sq; q += heavy < sq ? 8 : -8)
                    if (b.colour[q] >= 0 && !(b.colour[q] == them && (b.type[q] == Rook || b.type[q] == Queen)))
                        throughPawn = false;
            }
            for (int q = stop; q >= 0 && q < 64; q += up) {
                bool defended = ourAttacks >> q & 1;
                // With an open line from behind, the whole path counts as attacked, since their
                // rook or queen would follow the pawn. A square holding one of their pieces counts
                // as attacked as well.
                bool attacked = throughPawn || (theirAttacks >> q & 1) || b.colour[q] == them;
                allDefended &= defended;
                anyAttacked |= attacked;
                attackedUndefended |= attacked && !defended;
                ownOnPath |= b.colour[q] == c;
            }
            bool support = false;
            // Support comes from a pawn beside the passer or directly behind it, not from one
            // diagonally behind. The file test drops the wrap at the edge: one square before a5 is
            // h4, seven files away.
            for (int q : {sq - 1, sq + 1, sq - up})
                if (q >= 0 && q < 64 && std::abs(fileOf(q) - fileOf(sq)) <= 1 && b.colour[q] == c && b.type[q] == Pawn)
                    support = true;
            if (support) acc = plus(acc, 20 * (i - 1), 40 * (i - 1));
            // Four grades per j: (10, 60) for a path free and fully defended, (9, 54) when free
            // only, (8, 48) when each attacked square is defended, (5, 30) otherwise. On e6, j =
            // 12, a free undefended path gives (108, 648).
            if (!anyAttacked)
                acc = allDefended ? plus(acc, 10 * j, 60 * j) : plus(acc, 9 * j, 54 * j);
            else
                acc = attackedUndefended ? plus(acc, 5 * j, 30 * j) : plus(acc, 8 * j, 48 * j);
            if (!ownOnPath) acc = plus(acc, j, 4 * j);
        }
    }
}

void referenceOutposts(const Board& b, Reference& ref) {
    for (int c = White; c <= Black; c++) {
        const int them = c ^ 1;
        const int up = c == White ? 8 : -8;  // our direction; their pawns travel the other way
        // Marks squares their pawns attack now or could attack after advancing, ignoring whatever
        // blocks them. A Black pawn on c7 marks b6 to b1 and d6 to d1, so a knight on d5 is
        // unsafe.
        bool unsafe[64] = {};
        for (int sq = 0; sq < 64; sq++) {
            if (b.colour[sq] != them || b.type[sq] != Pawn) continue;
            for (int df : {-1, 1}) {
                // The file is tested before the index is formed, because one step sideways from
                // the a- or h-file would land on the other edge.
                if (!inside(fileOf(sq) + df, 0)) continue;
                for (int q = sq - up + df; q >= 0 && q < 64; q -= up) unsafe[q] = true;
            }
        }
        ScorePair& acc = ref.acc[c];
        int bishops = 0;
        for (int sq = 0; sq < 64; sq++) {
            const int type = b.type[sq];
            if (b.colour[sq] == c) {
                bishops += type == Bishop;
                if ((type == Knight || type == Bishop || type == Rook) && !unsafe[sq]) acc = plus(acc, 30, 30);
                // On the last rank this lies off the board, so each use below checks the range
                // first.
                int front = sq + up;  // the square in front: a pawn of theirs there is blockaded by a knight
                if (type == Knight && front >= 0 && front < 64 && b.colour[front] == them && b.type[front] == Pawn &&
                    !unsafe[sq])
                    acc = plus(acc, 20, 40);
                if ((type == Knight || type == Bishop) && front >= 0 && front < 64 && b.colour[front] == c &&
                    b.type[front] == Pawn)
                    acc = plus(acc, 36, 0);
                int behind = sq - up;
                if (type == Bishop && behind >= 0 && behind < 64 && b.colour[behind] == c && b.type[behind] == King)
                    acc = plus(acc, 55, 0);
            }
            // Seen from their pawn, the square it wants to move to. Any piece there, of either
            // colour, earns us the bonus, and it adds up with the outpost and blockade terms: a
            // knight on e5 before e6 gives 30 + 20 + 36 = 86 in the opening.
            const int theirStop = sq - up;
            if (b.colour[sq] == them && type == Pawn && theirStop >= 0 && theirStop < 64 && b.colour[theirStop] >= 0)
                acc = plus(acc, 36, 115);
        }
        // Two bishops are enough; the colour of their squares is not looked at.
        if (bishops >= 2) acc = plus(acc, 300, 500);
    }
    // A lead of two pieces is needed, so at most one side can get the bonus. Pawns and kings are
    // not in these counts.
    if (ref.count[White] > ref.count[Black] + 1)
        ref.acc[White] = plus(ref.acc[White], 300, 300);
    else if (ref.count[Black] > ref.count[White] + 1)
        ref.acc[Black] = plus(ref.acc[Black], 300, 300);
}

// Placement, side to move and touched castling squares, for failure messages.
std::string positionToText(const Position& p) {
    std::string out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char piece = 0;
            // Subtracting 32 turns the lower-case letter into its capital, which marks White as in
            // FEN.
            for (int c = White; c <= Black; c++)
                for (int t = Pawn; t <= King; t++)
                    if (p.pieces[c][t] >> (rank * 8 + file) & 1) piece = "pnbrqk"[t - 1] - (c == White ? 32 : 0);
            if (!piece) {
                empty++;
                continue;
            }
            if (empty) out += char('0' + empty);
            empty = 0;
            out += piece;
        }
        if (empty) out += char('0' + empty);
        if (rank) out += '/';
    }
    out += sideToMove(p) == White ? " w " : " b ";
    // The castling state is written as its index number, not as FEN letters, so the text has to be
    // adapted before it can be parsed again.
    out += std::to_string(castleIndex(p.touchedSquares));
    return out;
}

Reference referenceTerms(const Position& p, const PawnEntry& pawns) {
    const Board b = boardOf(p);
    Reference ref;
    // The start value: with the king's square untouched, an untouched h-file corner is worth 150
    // and an a-file corner 60, so 210 with both. Once the king's square is touched nothing is
    // left.
    for (int c = White; c <= Black; c++) {
        const Bitboard home = c == White ? 0 : 56;
        bool king = !(p.touchedSquares >> (home + 4) & 1);
        int opening = (king && !(p.touchedSquares >> (home + 7) & 1) ? 150 : 0) +
                      (king && !(p.touchedSquares >> home & 1) ? 60 : 0);
        ref.acc[c] = makePair(opening, 0);
    }
    // The pieces of both sides come first, because the outposts compare the piece counts of the
    // two. The passed pawns are taken from the computed entry, so this reference checks their
    // scoring and not how they are found.
    referencePieces(p, b, White, ref);
    referencePieces(p, b, Black, ref);
    referenceThreats(b, ref);
    referencePassers(b, pawns, ref);
    referenceOutposts(b, ref);
    return ref;
}

TEST_F(PiecesTest, AgreesWithThePlainReferenceOverRandomPositions) {
    const char* starts[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "2r3k1/1q1nbppp/r3p3/3pP3/pPpP4/P1Q2N2/2RN1PPP/2R4K b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r1bq1rk1/ppp2ppp/2n2n2/3pp3/1bPP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 1",
        "4k3/1P4P1/8/8/8/8/1p4p1/4K3 w - - 0 1",  // promotions soon: several queens
        "r3k3/1pp1P3/8/3P4/3p4/8/1PP1p3/R3K3 w Qq - 0 1",
    };
    int positions = 0, largeCounts = 0;
    playRandomGames(starts, 7, 70, 160, 20261215, [&](const Position& p, std::mt19937&) {
        Terms t;
        computeAll(p, t);
        Reference ref = referenceTerms(p, t.pawns);
        positions++;
        for (int c = White; c <= Black; c++) {
            // Counts positions with heavy king attacks, so that the final check can prove that
            // high attack counts came up at all.
            largeCounts += t.s.kingAttackCount[c] > 40;
            // Compared before the accumulator, which contains the danger value looked up from this
            // count, so a wrong count is reported as such. A failing ASSERT leaves only the
            // callback, not the whole test.
            ASSERT_EQ(t.s.kingAttackCount[c], ref.attackCount[c]) << positionToText(p) << " side " << c;
            ASSERT_EQ(t.s.weight[c], ref.weight[c]) << positionToText(p);
            ASSERT_EQ(t.s.count[c], ref.count[c]) << positionToText(p);
            ASSERT_TRUE(samePair(t.s.acc[c], pairOpening(ref.acc[c]), pairEndgame(ref.acc[c])))
                << positionToText(p) << " side " << c;
        }
    });
    // Without these two limits the test would also pass if the games produced few positions or
    // only quiet ones.
    EXPECT_GT(positions, 5000);
    EXPECT_GT(largeCounts, 0);
}

// The position with ranks mirrored and colours swapped; only what the terms read is set.
Position mirrored(const Position& p) {
    // Fields not set below, such as pawnKey, keep the original's values. That suits computeAll,
    // which fills a fresh entry directly, but not a lookup by key.
    Position m = p;
    // Swapping the bytes turns the ranks over and leaves the files as they are, so a2 becomes a7.
    for (int c = White; c <= Black; c++)
        for (int t = 0; t <= King; t++) m.pieces[c ^ 1][t] = __builtin_bswap64(p.pieces[c][t]);
    m.touchedSquares = __builtin_bswap64(p.touchedSquares);
    m.enPassant = __builtin_bswap64(p.enPassant);
    // Flipping the lowest bit changes the side to move, which the exchange test for queen checks
    // depends on.
    m.plyCount = p.plyCount ^ 1;
    return m;
}

// A passed pawn with two or more enemy rooks or queens behind it on its file: the rule that picks the one
// on the lowest-numbered square picks the farther one for White and the nearer one for Black.
bool heavyPiecesBehindAPasser(const Position& p, const PawnEntry& pawns) {
    for (int c = White; c <= Black; c++)
        for (int n = 0; n < 8 && pawns.passed[c][n]; n++) {
            const int sq = pawns.passed[c][n];
            Bitboard file = 0x0101010101010101ULL << fileOf(sq);
            // All lower squares for White, all higher ones for Black; the file mask then leaves
            // just the squares behind the pawn.
            Bitboard behind = file & (c == White ? bit(sq) - 1 : ~(bit(sq) | (bit(sq) - 1)));
            Bitboard heavy = (p.pieces[c ^ 1][Rook] | p.pieces[c ^ 1][Queen]) & behind;
            // Clearing the lowest set bit leaves something only if there were at least two pieces.
            if (heavy & (heavy - 1)) return true;
        }
    return false;
}

TEST_F(PiecesTest, ColourMirrorSwapsTheAccumulators) {
    const char* starts[] = {
        StartFen,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "4k3/1P4P1/8/8/8/8/1p4p1/4K3 w - - 0 1",
        "r3k3/1pp1P3/8/3P4/3p4/8/1PP1p3/R3K3 w Qq - 0 1",
    };
    int compared = 0, skipped = 0;
    playRandomGames(starts, 5, 60, 160, 777, [&](const Position& p, std::mt19937&) {
        Terms t, u;
        computeAll(p, t);
        // Checked on the original alone, since the mirrored position has the same pieces behind
        // the same pawns with colours swapped.
        if (heavyPiecesBehindAPasser(p, t.pawns)) {
            skipped++;
            return;
        }
        const Position m = mirrored(p);
        computeAll(m, u);
        compared++;
        for (int c = White; c <= Black; c++) {
            ASSERT_EQ(t.s.kingAttackCount[c], u.s.kingAttackCount[c ^ 1]) << positionToText(p);
            // The packed pairs can be compared directly, as both come from the same code. Each
            // side is set against the other colour in the mirror.
            ASSERT_EQ(t.s.acc[c], u.s.acc[c ^ 1]) << positionToText(p) << " side " << c;
        }
    });
    EXPECT_GT(compared, 5000);
    // Keeps the exclusion small: if more than a tenth as many positions were skipped as compared,
    // the test would no longer say much.
    EXPECT_LT(skipped, compared / 10);
}

}  // namespace
