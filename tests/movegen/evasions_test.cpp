// Check evasions and quiet checks: exact output on small boards, and agreement with the full
// generator over positions reached by random play.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/evasions.h"
#include "movegen/generate.h"
#include "support/randomplay.h"
#include "support/fixtures.h"

namespace {

std::vector<std::string> texts(const Move* moves, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i++) out.push_back(text(moves[i]));
    return out;
}

using Generator = int (*)(const Position&, Move*);

std::vector<std::string> run(Generator gen, const char* fen) {
    Position p = fromFen(fen);
    Move moves[MaxMoves];
    return texts(moves, gen(p, moves));
}

bool isLegal(const Position& p, Move m, Position& child) {
    return makeMove(p, child, m) && !kingAttacked(child, sideToMove(p));
}

// Varied starts, preferring checking moves half of the time so that checks (single and double) are
// common; visits every position reached.
template <class Visit>
void forRandomPositions(int games, Visit visit) {
    static const char* const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "2r3k1/1P3ppp/8/3pP3/8/8/5PPP/3R2K1 w - d6 0 1",
    };
    playRandomGames(starts, 5, games, 160, 20261215, [&](const Position& p, std::mt19937&) { visit(p); });
}

std::vector<Move> sorted(std::vector<Move> v) {
    std::sort(v.begin(), v.end());
    return v;
}

bool hasDuplicates(const Move* moves, int n) {
    std::vector<Move> v = sorted(std::vector<Move>(moves, moves + n));
    return std::adjacent_find(v.begin(), v.end()) != v.end();
}

// Moves written more than once, each listed once.
std::vector<Move> repeated(const Move* moves, int n) {
    std::vector<Move> v = sorted(std::vector<Move>(moves, moves + n)), out;
    for (size_t i = 1; i < v.size(); i++)
        if (v[i] == v[i - 1] && (out.empty() || out.back() != v[i])) out.push_back(v[i]);
    return out;
}

TEST(Evasions, RookCheckGivesKingMovesThenCapturesThenInterpositions) {
    // No pawn can reach the e-file without capturing, so f2 contributes nothing.
    EXPECT_EQ(run(generateEvasions, "R3r3/6k1/3N4/1B6/7Q/8/5P2/4K3 w - - 0 1"),
              (std::vector<std::string>{"e1d1", "e1f1", "e1d2", "e1e2",         // king
                                        "d6e8", "b5e8", "a8e8",                 // captures of the rook
                                        "d6e4", "h4e7", "b5e2", "h4e4"}));      // interpositions
}

TEST(Evasions, KnightAndPawnChecksAreAnsweredOnlyByKingMovesAndCaptures) {
    struct Case { const char* fen; std::vector<std::string> moves; };
    const Case cases[] = {
        // A root position: the last move is not the knight's, the checker is found on the board.
        {"7k/8/8/8/8/3n4/4P3/3QK3 w - - 0 1", {"e1f1", "e1d2", "e1f2", "e2d3", "d1d3"}},
        // The king's capture of an adjacent checker is written with the king moves and again with the
        // captures of the checker; en passant comes last.
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6 0 1",
         {"e4d3", "e4e3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5", "e4d5", "e5d6"}},
        // Double check by two adjacent line pieces: each capture by the king appears twice, after the
        // king moves and within its checker's captures (the knight takes the rook too).
        {"k7/8/8/8/8/8/q2N4/Kr6 w - - 0 1",
         {"a1b1", "a1a2", "a1b2", "d2b1", "a1b1", "a1a2"}},
        // Black in check from a knight that a pawn can take.
        {"8/8/8/8/4p3/3N4/1k6/4K3 b - - 0 1",
         {"b2a1", "b2b1", "b2c1", "b2a2", "b2c2", "b2a3", "b2b3", "b2c3", "e4d3"}},
        // Double check by a knight and a rook: only the knight's capture is written, no interpositions.
        {"4r2k/8/8/8/8/3n4/8/3QK3 w - - 0 1", {"e1f1", "e1d2", "e1e2", "e1f2", "d1d3"}},
        // Capture onto the back rank: queen and knight promotions only.
        {"2n1k3/1P6/3K4/8/8/8/8/8 w - - 0 1", {"d6c5", "d6d5", "d6e5", "d6c6", "d6e6", "d6c7", "d6d7", "d6e7",
                                               "b7c8q", "b7c8n"}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(generateEvasions, c.fen), c.moves) << c.fen;
}

TEST(Evasions, LegalMovesMatchTheFullGeneratorWhenInCheck) {
    int checked = 0, doubleChecks = 0;
    forRandomPositions(300, [&](const Position& p) {
        const int s = sideToMove(p);
        if (!kingAttacked(p, s)) return;
        checked++;
        const int k = kingSquare(p, s);
        const Bitboard occ = occupiedSquares(p);
        const Bitboard* them = p.pieces[s ^ 1];
        Bitboard checkers = (knightAttacks[k] & them[Knight]) | (pawnAttacksOf(s, bit(k)) & them[Pawn]) |
                            (bishopAttacks(k, occ) & (them[Bishop] | them[Queen])) |
                            (rookAttacks(k, occ) & (them[Rook] | them[Queen]));
        if (popCount(checkers) > 1) doubleChecks++;

        Move ev[MaxMoves], all[MaxMoves];
        const int evCount = generateEvasions(p, ev), allCount = generateAll(p, all);
        // The only moves written twice are the king's captures of the checkers whose captures are
        // listed (a knight's, else the lowest pawn's, else every line piece's) when they stand beside
        // the king; each is written exactly twice.
        Bitboard listedCheckers = checkers & them[Knight];
        if (!listedCheckers) listedCheckers = (checkers & them[Pawn]) ? bit(lowestSquare(checkers & them[Pawn])) : checkers;
        Bitboard adjacent = listedCheckers & kingAttacks[k];
        std::vector<Move> expectedTwice;
        while (adjacent) expectedTwice.push_back(makeMoveCode(k, popLowest(adjacent)));
        ASSERT_EQ(repeated(ev, evCount), sorted(expectedTwice));
        for (Move m : expectedTwice) ASSERT_EQ(std::count(ev, ev + evCount, m), 2) << text(m);
        std::vector<Move> legalEv, legalAll;
        Position child;
        for (int i = 0; i < evCount; i++) {
            // Every code is a well-formed move of the position (en passant is never accepted from memory).
            if (moveKind(ev[i]) != EnPassant) {
                ASSERT_TRUE(isPseudoLegal(p, ev[i])) << text(ev[i]);
            }
            const bool secondCopy = std::find(ev, ev + i, ev[i]) != ev + i;
            if (!secondCopy && isLegal(p, ev[i], child)) legalEv.push_back(ev[i]);
        }
        for (int i = 0; i < allCount; i++) {
            const int kind = moveKind(all[i]);
            // Rook and bishop under-promotions belong to the root list only, and an interposing
            // advance promotes to a queen only.
            if (kind == PromoRook || kind == PromoBishop) continue;
            if (kind == PromoKnight && !(p.pieces[s ^ 1][0] & bit(moveTo(all[i])))) continue;
            if (isLegal(p, all[i], child)) legalAll.push_back(all[i]);
        }
        ASSERT_EQ(sorted(legalEv), sorted(legalAll)) << "in check at ply " << p.plyCount;
    });
    EXPECT_GT(checked, 1000);
    EXPECT_GT(doubleChecks, 5);
}

TEST(QuietChecks, DirectAndDiscoveredChecksAreWrittenOnce) {
    struct Case { const char* fen; std::vector<std::string> moves; };
    const Case cases[] = {
        // The knight blocks the bishop: all its moves discover check, f6 and g5 also check directly.
        {"8/7k/8/8/4N3/8/8/KB6 w - - 0 1", {"e4d2", "e4f2", "e4c3", "e4g3", "e4c5", "e4g5", "e4d6", "e4f6"}},
        // A single advance checks from a knight's jump away, a double advance from the start rank.
        {"8/7k/8/6P1/8/8/8/K7 w - - 0 1", {"g5g6"}},
        {"8/8/8/7k/8/8/6P1/K7 w - - 0 1", {"g2g4"}},
        // A pawn on the king's file in front of a rook discovers nothing; the rook checks along rank 8 only.
        {"4k3/8/8/8/8/4P3/8/R3RK2 w - - 0 1", {"a1a8"}},
        // Castling would check with the rook on f1 but is never written; the rook goes to f1 itself.
        {"5k2/8/8/8/8/8/8/R3K2R w KQ - 0 1", {"a1a8", "h1f1", "h1h8"}},
        // A king that blocks its own rook discovers check by stepping off the rank.
        {"R3K2k/8/8/8/8/8/8/8 w - - 0 1", {"e8d7", "e8e7", "e8f7"}},
    };
    for (const Case& c : cases) EXPECT_EQ(run(generateQuietChecks, c.fen), c.moves) << c.fen;
}

// The generator leaves out discovered checks by a blocker that slides along its own line's kind
// (bishop or queen on a diagonal, rook or queen on a rank or file) and king moves onto another line
// of the same kind through the enemy king. Returns true when m is such a move that checks only by
// discovery.
bool leftOutByDesign(const Position& p, Move m) {
    const int s = sideToMove(p), from = moveFrom(m), to = moveTo(m);
    const int k = kingSquare(p, s ^ 1);
    const Bitboard occ = occupiedSquares(p);
    const Bitboard* own = p.pieces[s];
    for (int diag = 0; diag < 2; diag++) {
        Bitboard lines = diag ? bishopLines[k] : rookLines[k];
        Bitboard sliders = lines & (diag ? own[Bishop] | own[Queen] : own[Rook] | own[Queen]);
        while (sliders) {
            int sq = popLowest(sliders);
            if ((between[sq][k] & occ) != bit(from)) continue;
            if (own[King] & bit(from)) return (lines & bit(to)) != 0;
            Bitboard same = diag ? own[Bishop] | own[Queen] : own[Rook] | own[Queen];
            if (!(same & bit(from))) return false;
            // The moved piece must not check by itself from its new square.
            Bitboard after = (occ & ~bit(from)) | bit(to);
            Bitboard direct = 0;
            if (own[Queen] & bit(from)) direct = queenAttacks(to, after);
            else if (own[Rook] & bit(from)) direct = rookAttacks(to, after);
            else direct = bishopAttacks(to, after);
            return !(direct & bit(k));
        }
    }
    return false;
}

TEST(QuietChecks, EveryMoveIsAQuietCheckAndOnlyDesignedGapsAreMissed) {
    int positions = 0, found = 0, leftOut = 0;
    forRandomPositions(300, [&](const Position& p) {
        const int s = sideToMove(p);
        if (kingAttacked(p, s)) return;  // asked for only when not in check
        positions++;
        Move qc[MaxMoves], all[MaxMoves];
        const int qcCount = generateQuietChecks(p, qc), allCount = generateAll(p, all);
        ASSERT_FALSE(hasDuplicates(qc, qcCount));
        const Bitboard enemy = p.pieces[s ^ 1][0];
        Position child;
        for (int i = 0; i < qcCount; i++) {
            const Move m = qc[i];
            ASSERT_TRUE(moveKind(m) == Normal || moveKind(m) == DoublePush) << text(m);
            ASSERT_FALSE(enemy & bit(moveTo(m))) << text(m);
            ASSERT_TRUE(isPseudoLegal(p, m)) << text(m);
            if (!isLegal(p, m, child)) continue;
            ASSERT_TRUE(sideInCheck(child, s ^ 1)) << text(m) << " gives no check";
            found++;
        }
        std::vector<Move> generated(qc, qc + qcCount);
        for (int i = 0; i < allCount; i++) {
            const Move m = all[i];
            if (moveKind(m) > DoublePush || (enemy & bit(moveTo(m)))) continue;
            if (!isLegal(p, m, child) || !sideInCheck(child, s ^ 1)) continue;
            if (std::find(generated.begin(), generated.end(), m) != generated.end()) continue;
            ASSERT_TRUE(leftOutByDesign(p, m)) << "missing quiet check " << text(m);
            leftOut++;
        }
    });
    EXPECT_GT(positions, 10000);
    EXPECT_GT(found, 5000);
}

TEST(SmallGenerators, PawnPushesBlocksCapturesAndEnPassant) {
    Move moves[MaxMoves];
    // Pushes: the flags pick the single and double step; a blocked first square or the last rank
    // before promotion gives nothing.
    struct Push { int from, color, flags; Bitboard occupancy; std::vector<std::string> moves; };
    const Push pushes[] = {
        {12, White, 3, 0, {"e2e3", "e2e4"}},
        {12, White, 2, 0, {"e2e4"}},
        {12, White, 1, 0, {"e2e3"}},
        {12, White, 3, bit(28), {"e2e3"}},
        {12, White, 3, bit(20), {}},
        {20, White, 3, 0, {"e3e4"}},
        {52, White, 3, 0, {}},
        {52, Black, 3, 0, {"e7e6", "e7e5"}},
        {12, Black, 3, 0, {}},
    };
    for (const Push& c : pushes)
        EXPECT_EQ(texts(moves, generatePawnPushes(c.from, c.color, c.occupancy, moves, c.flags)), c.moves)
            << c.from << " " << c.color << " " << c.flags;

    // Blocks: an advance onto the last rank is a queen promotion only; the king never blocks.
    Position p = fromFen("7k/1P6/8/8/8/8/3P1N2/1B2K1R1 w - - 0 1");
    EXPECT_EQ(texts(moves, generateBlocks(p, moves, 0x7e00000000000000ULL)),
              (std::vector<std::string>{"b7b8q", "g1g8"}));
    // d3, d4, d5 and g5: single then double advances, knights, diagonal sliders, straight sliders.
    EXPECT_EQ(texts(moves, generateBlocks(p, moves, bit(19) | bit(27) | bit(35) | bit(38))),
              (std::vector<std::string>{"d2d3", "d2d4", "f2d3", "b1d3", "g1g5"}));
    EXPECT_EQ(texts(moves, generateBlocks(p, moves, bit(3) | bit(5))), (std::vector<std::string>{"f2d1", "g1f1"}));

    // Captures onto one square: pawns, knights, king, diagonal then straight sliders; the rook behind
    // the queen does not count.
    p = fromFen("k7/4B3/1K6/2n5/1P1PN3/2Q5/8/2R5 w - - 0 1");
    EXPECT_EQ(texts(moves, generateCapturesTo(p, moves, 34)),
              (std::vector<std::string>{"b4c5", "d4c5", "e4c5", "b6c5", "e7c5", "c3c5"}));

    p = fromFen("4k3/8/8/2PpP3/8/8/8/4K3 w - d6 0 1");
    EXPECT_EQ(texts(moves, generateEnPassant(p, moves)), (std::vector<std::string>{"c5d6", "e5d6"}));
    p = fromFen("4k3/8/8/2PpP3/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(generateEnPassant(p, moves), 0);
}

}  // namespace
