// Copy-make: incremental keys and sums against their from-scratch values, special moves, refusals, node count.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/psqt.h"
#include "movegen/generate.h"
#include "shell/log.h"
#include "support/fixtures.h"

namespace {

Move code(int from, int to, int kind = Normal) { return makeMoveCode(from, to, kind); }

// Parsing leaves the piece-square sum and the phase at zero, so they are filled in here. Without
// that, comparing a child with freshly computed sums would fail from the first move.
Position parsed(const char* fen) {
    Position p;
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    refreshIncremental(p);
    return p;
}

// Makes a move that must be accepted.
Position made(const Position& parent, Move m) {
    // The child keeps a pointer to the parent passed in, so a caller that follows child.parent
    // must keep that parent alive. A refused move is reported without stopping the test, because a
    // function that returns a value cannot use ASSERT.
    Position child;
    EXPECT_EQ(makeMove(parent, child, m), 1);
    return child;
}

// Compares what makeMove updated step by step with values built from the board alone. The three
// keys have their own compute functions; the piece-square sum and phase are recomputed in a copy,
// so p itself stays as makeMove left it.
void expectConsistent(const Position& p, const std::string& where) {
    Position fresh = p;
    refreshIncremental(fresh);
    EXPECT_EQ(p.key, computeKey(p)) << where;
    EXPECT_EQ(p.pawnKey, computePawnKey(p)) << where;
    EXPECT_EQ(p.materialKey, computeMaterialKey(p)) << where;
    EXPECT_EQ(p.psqt, fresh.psqt) << where;
    EXPECT_EQ(p.phase, fresh.phase) << where;
    for (int c = 0; c < 2; ++c) {
        Bitboard all = 0;
        for (int t = Pawn; t <= King; ++t) {
            // Tested before the type is merged into the union: an overlap here means that one
            // square holds two piece types of the same colour.
            EXPECT_EQ(all & p.pieces[c][t], 0u) << where;
            all |= p.pieces[c][t];
        }
        // Slot 0 of a colour is the union of its six piece boards, and makeMove has to keep it in
        // step with them.
        EXPECT_EQ(p.pieces[c][0], all) << where;
    }
    EXPECT_EQ(p.pieces[White][0] & p.pieces[Black][0], 0u) << where;
}

// Fixes the stop flag and restores it when the test ends.
struct StopFlag {
    // Holds the global's value from before the constructor body overwrites it, since the
    // initializer runs first.
    int saved;
    explicit StopFlag(int value) : saved(stopSearch) { stopSearch = value; }
    ~StopFlag() { stopSearch = saved; }
};

}  // namespace

TEST(MakeMove, RandomGamesKeepEveryIncrementalTermExact) {
    const char* roots[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
        "rnbqkbnr/p1p1p1p1/8/1P1P1P1P/p1p1p1p1/8/1P1P1P1P/RNBQKBNR w KQkq - 0 1",  // many en-passant chances
        "r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1",                      // castling either way
    };
    // The fixed seed replays the same games on each run, so a failure can be reproduced from its
    // FEN and ply.
    std::mt19937 rng(20240611);
    const int plies = 400;
    // Sized once and reused by each game. Children point to their parents inside this vector, so
    // it must not grow during a game.
    std::vector<Position> line(plies + 1);
    int special[8] = {};  // moves made, by kind
    for (const char* fen : roots) {
        for (int game = 0; game < 6; ++game) {
            line[0] = parsed(fen);
            expectConsistent(line[0], fen);
            for (int ply = 0; ply < plies; ++ply) {
                const Position& p = line[ply];
                Position& child = line[ply + 1];
                // About one ply in sixteen is a null move. It is tried only when the side to move
                // is not in check, as passing would leave its king attacked.
                if (!p.inCheck && rng() % 16 == 0) {
                    ASSERT_EQ(makeMove(p, child, 0), 1);
                } else {
                    Move moves[MaxMoves];
                    int n = generateAll(p, moves);
                    std::vector<Move> legal, rare;
                    for (int i = 0; i < n; ++i) {
                        Position c;
                        // The generator's moves still need a legality test: makeMove may refuse
                        // one, and a move that leaves the mover's own king attacked is dropped.
                        // The colour comes from p because in c the other side is to move.
                        if (!makeMove(p, c, moves[i]) || kingAttacked(c, sideToMove(p))) continue;
                        legal.push_back(moves[i]);
                        if (moveKind(moves[i]) == EnPassant || moveKind(moves[i]) == Castle) rare.push_back(moves[i]);
                    }
                    // With no legal move the game has ended in mate or stalemate, and the next
                    // game starts again from the root.
                    if (legal.empty()) break;
                    // Random play seldom meets en passant or castling; take them when they come.
                    const std::vector<Move>& pool = !rare.empty() && rng() % 2 ? rare : legal;
                    Move m = pool[rng() % pool.size()];
                    ASSERT_EQ(makeMove(p, child, m), 1);
                    // makeMove copies the parent's check flag, so it has to be worked out anew for
                    // the side now to move. The next ply reads it when deciding whether a null
                    // move is possible.
                    child.inCheck = uint32_t(kingAttacked(child, sideToMove(child)));
                    // Null moves take the other branch and are not counted here.
                    ++special[moveKind(m)];
                }
                // Checks the address and not just the contents: the link must lead to the previous
                // slot of the line.
                ASSERT_EQ(child.parent, &p);
                ASSERT_EQ(child.plyCount, p.plyCount + 1);
                expectConsistent(child, std::string(fen) + " ply " + std::to_string(ply));
                // The checks in expectConsistent do not stop the test, so the walk ends here at
                // the first bad position instead of repeating the error for hundreds of plies.
                if (HasFailure()) return;
            }
        }
    }
    // The walks must have met every kind of move for the comparison to mean something.
    for (int kind = DoublePush; kind <= PromoBishop; ++kind) EXPECT_GT(special[kind], 5) << "kind " << kind;
}

TEST(MakeMove, PawnPushesAndEnPassantTargets) {
    Position start = parsed(StartFen);
    Position e4 = made(start, code(12, 28, DoublePush));
    EXPECT_EQ(e4.enPassant, 0u);
    // Squares count from a1 = 0 along the ranks, so e2 is 12 and e4 is 28. No black pawn can
    // capture on e3, so no en-passant key enters and exactly four terms change: both side keys and
    // the pawn's old and new squares.
    EXPECT_EQ(e4.key ^ start.key, sideKeys[White] ^ sideKeys[Black] ^ pieceKeys[White][Pawn][12] ^
                                      pieceKeys[White][Pawn][28]);
    EXPECT_EQ(e4.movedPiece, uint32_t(Pawn));
    EXPECT_EQ(e4.lastMove, code(12, 28, DoublePush));

    Position d5 = parsed("4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1");
    Position e5 = made(d5, code(52, 36, DoublePush));
    // Black's e7-e5 lands beside the white pawn on d5 (35), so the skipped square e6 (44) becomes
    // the target.
    EXPECT_EQ(e5.enPassant, bit(44));
    EXPECT_EQ(e5.key, computeKey(e5));
    // The next move, whatever it is, clears the target and its key.
    Position after = made(e5, code(4, 3));
    EXPECT_EQ(after.enPassant, 0u);
    EXPECT_EQ(after.key, computeKey(after));

    Position alone = parsed("4k3/4p3/8/8/8/8/8/4K3 b - - 0 1");
    // The same double push with no white pawn beside e5 sets no target. Positions that differ only
    // by a useless target therefore get the same key.
    EXPECT_EQ(made(alone, code(52, 36, DoublePush)).enPassant, 0u);

    // The capture removes the pawn behind the target; nothing is recorded as captured.
    Position capture = made(e5, code(35, 44, EnPassant));
    EXPECT_EQ(capture.pieces[Black][Pawn], 0u);
    EXPECT_EQ(capture.pieces[White][Pawn], bit(44));
    // Code that looks only at capturedPiece does not see an en-passant capture; the kind of the
    // move has to be checked too.
    EXPECT_EQ(capture.capturedPiece, 0u);
    // Pawns carry no phase weight, so losing one leaves the phase as it was, while the material
    // key drops by one black pawn.
    EXPECT_EQ(capture.phase, e5.phase);
    EXPECT_EQ(capture.materialKey, e5.materialKey - materialWeights[Black][Pawn]);
    expectConsistent(capture, "en passant");
}

TEST(MakeMove, CastlingAndRights) {
    Position p = parsed("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    Position shortCastle = made(p, 12550);
    EXPECT_EQ(shortCastle.pieces[White][King], bit(6));
    // The h1 rook (7) has gone to f1 (5) and the a1 rook (0) has not moved.
    EXPECT_EQ(shortCastle.pieces[White][Rook], bit(0) | bit(5));
    EXPECT_FALSE(canCastleShort(shortCastle, White));
    EXPECT_FALSE(canCastleLong(shortCastle, White));
    EXPECT_TRUE(canCastleShort(shortCastle, Black));
    EXPECT_TRUE(canCastleLong(shortCastle, Black));
    EXPECT_EQ(shortCastle.movedPiece, uint32_t(King));
    EXPECT_EQ(shortCastle.capturedPiece, 0u);
    expectConsistent(shortCastle, "e1g1");

    // Played from the position after White's castling, where it is Black's turn.
    Position longCastle = made(shortCastle, 16186);
    EXPECT_EQ(longCastle.pieces[Black][King], bit(58));
    EXPECT_EQ(longCastle.pieces[Black][Rook], bit(59) | bit(63));
    EXPECT_FALSE(canCastleShort(longCastle, Black));
    expectConsistent(longCastle, "e8c8");

    // A rook move takes only its own side's right; a capture on h8 takes Black's short right.
    Position rookMove = made(p, code(0, 8));
    EXPECT_TRUE(canCastleShort(rookMove, White));
    EXPECT_FALSE(canCastleLong(rookMove, White));
    Position takeH8 = made(p, code(7, 63));
    EXPECT_FALSE(canCastleShort(takeH8, Black));
    EXPECT_TRUE(canCastleLong(takeH8, Black));
    // White's short right goes as well, because the capturing rook has left h1. One move thus
    // changes the rights of both sides.
    EXPECT_FALSE(canCastleShort(takeH8, White));
    EXPECT_EQ(takeH8.capturedPiece, uint32_t(Rook));
    expectConsistent(takeH8, "h1h8");
}

TEST(MakeMove, PromotionWithCapture) {
    Position p = parsed("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    Position knight = made(p, code(48, 57, PromoKnight));
    // The new knight adds 1, the captured rook takes away 9 and the pawn counted nothing, so the
    // phase falls by 8.
    EXPECT_EQ(knight.phase - p.phase, 1 - 9);
    EXPECT_EQ(knight.materialKey - p.materialKey,
              materialWeights[White][Knight] - materialWeights[White][Pawn] - materialWeights[Black][Rook]);
    EXPECT_EQ(knight.pieces[White][Knight], bit(57));
    EXPECT_EQ(knight.pieces[White][Pawn], 0u);
    EXPECT_EQ(knight.pieces[Black][Rook], 0u);
    // The moved piece is recorded as the pawn that left a7, not as the knight it became.
    EXPECT_EQ(knight.movedPiece, uint32_t(Pawn));
    EXPECT_EQ(knight.capturedPiece, uint32_t(Rook));
    expectConsistent(knight, "a7b8n");

    // Must follow the order of the promotion kinds, because it is indexed by kind - PromoQueen.
    const int promoted[4] = {Queen, Knight, Rook, Bishop};
    for (int kind = PromoQueen; kind <= PromoBishop; ++kind) {
        Position q = made(p, code(48, 56, kind));
        EXPECT_EQ(q.pieces[White][promoted[kind - PromoQueen]], bit(56));
        // The push to a8 leaves the rook on b8 alone, so the phase grows by the weight of the new
        // piece and nothing else.
        EXPECT_EQ(q.phase - p.phase, phaseWeights[promoted[kind - PromoQueen]]);
        expectConsistent(q, "a7a8 promotion");
    }
}

TEST(MakeMove, NullMove) {
    Position p = parsed("4k3/4p3/8/3P4/8/8/8/4K3 b - - 0 1");
    // The double push is played first so that the null move has an en-passant target on e6 (44) to
    // clear.
    Position e5 = made(p, code(52, 36, DoublePush));
    e5.inCheck = 1;  // a stale value the null move must clear
    Position null = made(e5, 0);
    EXPECT_EQ(null.plyCount, e5.plyCount + 1);
    // Passing swaps the side keys and removes the key of the old target; no piece or castling term
    // may change.
    EXPECT_EQ(null.key, e5.key ^ sideKeys[White] ^ sideKeys[Black] ^ enPassantKeys[44]);
    EXPECT_EQ(null.enPassant, 0u);
    EXPECT_EQ(null.inCheck, 0u);
    EXPECT_EQ(null.lastMove, 0u);
    EXPECT_EQ(null.movedPiece, 0u);
    EXPECT_EQ(null.capturedPiece, 0u);
    EXPECT_EQ(null.parent, &e5);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t <= King; ++t) EXPECT_EQ(null.pieces[c][t], e5.pieces[c][t]);
}

TEST(MakeMove, CopiesTheSearchBytesAndLeavesTheParentAlone) {
    Position p = parsed(StartFen);
    // Three different values, so that a field copied into the wrong place would show up.
    p.pvPly = 3;
    p.extensionCarry = 5;
    p.horizonExtensions = 2;
    p.inCheck = 1;
    // Saved by value before the move, since makeMove receives p itself and could otherwise change
    // both sides of the comparison.
    const uint64_t keyBefore = p.key;
    const Bitboard knightsBefore = p.pieces[White][Knight], allBefore = p.pieces[White][0];
    Position child = made(p, code(6, 21));
    EXPECT_EQ(child.pvPly, 3);
    EXPECT_EQ(child.extensionCarry, 5);
    EXPECT_EQ(child.horizonExtensions, 2);
    EXPECT_EQ(child.inCheck, 1u);  // the caller decides
    EXPECT_EQ(p.key, keyBefore);
    EXPECT_EQ(p.pieces[White][Knight], knightsBefore);
    EXPECT_EQ(p.pieces[White][0], allBefore);
    EXPECT_EQ(p.plyCount, 0u);
    EXPECT_EQ(p.parent, nullptr);
}

TEST(MakeMove, NodeCounterFollowsTheStopFlag) {
    Position p = parsed(StartFen);
    Position child;
    {
        StopFlag clear(0);
        // The counter is global and other tests advance it too, so only its growth is checked. An
        // ordinary move and a null move each count as one node.
        uint64_t before = nodeCount;
        makeMove(p, child, code(6, 21));
        makeMove(p, child, 0);
        EXPECT_EQ(nodeCount, before + 2);
    }
    {
        // The first guard has already restored the old flag at the end of its block, so the two
        // settings do not mix.
        StopFlag set(1);
        uint64_t before = nodeCount;
        makeMove(p, child, code(6, 21));
        makeMove(p, child, 0);
        EXPECT_EQ(nodeCount, before);
    }
}

TEST(MakeMove, RefusalAndKingCaptureAreLogged) {
    Position p = parsed("4k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    // The old log handle is kept so that it can be passed to takeCapturedLog once the refusals
    // have been written to the temporary file.
    FILE* saved = logFile;
    logFile = std::tmpfile();
    ASSERT_NE(logFile, nullptr);

    Position child;
    EXPECT_EQ(makeMove(p, child, code(20, 28)), 0);  // e3: empty
    EXPECT_EQ(makeMove(p, child, code(60, 52)), 0);  // e8: the opponent's king
    // Castling rights trusted from a FEN do not make a missing rook or king appear.
    Position noRook = parsed("4k3/8/8/8/8/8/8/4K3 w K - 0 1");
    EXPECT_EQ(makeMove(noRook, child, 12550), 0);
    Position bishopOnE1 = parsed("4k3/8/8/8/8/8/8/K3B2R w K - 0 1");
    EXPECT_EQ(makeMove(bishopOnE1, child, 12550), 0);
    Position rookThere = parsed("4k3/8/8/8/8/8/8/4K2R w K - 0 1");
    // The same move code is accepted once king and rook stand on e1 and h1, so the two refusals
    // above come from the missing pieces.
    EXPECT_EQ(makeMove(rookThere, child, 12550), 1);
    // A king capture is reported and carried out.
    Position kingTaken;
    Position bad = parsed("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    // The rook is placed on a8 by hand, so its own board and the union of White's pieces must both
    // be set. The keys are left stale, which is harmless because they are not compared here.
    bad.pieces[White][Rook] |= bit(56);
    bad.pieces[White][0] |= bit(56);
    EXPECT_EQ(makeMove(bad, kingTaken, code(56, 60)), 1);
    EXPECT_EQ(kingTaken.capturedPiece, uint32_t(King));
    EXPECT_EQ(kingTaken.pieces[Black][King], 0u);

    const std::string text = takeCapturedLog(saved);

    // Position 0 is required: the refusal of e3e4 came first, so its report must open the log.
    EXPECT_EQ(text.find("\n ILLEGAL MOVE IN SEARCH\n  move in question: e3e4\n-----[ CTM = 0"), 0u) << text;
    EXPECT_NE(text.find("\n ILLEGAL MOVE IN SEARCH\n  move in question: e8e7\n-----[ CTM = 0"), std::string::npos);
    EXPECT_NE(text.find("\n - - - - k - - -\n"), std::string::npos);
    EXPECT_NE(text.find("move in question: e1g1\n-----[ CTM = 0   INCHECK = 0   last: N/A null   rights: K]"),
              std::string::npos);
    // The king capture was the last move made, so its message must end the log; 25 is its length
    // with the newline.
    EXPECT_EQ(text.substr(text.size() - 25), "ERROR: king capture here\n");
}
