// Static exchange evaluation: piece values, recapture order, x-rays, skipped kinds and the judge-a-square code.
#include <gtest/gtest.h>

#include "board/fen.h"
#include "movegen/generate.h"
#include "movegen/see.h"
#include "support/randomplay.h"

namespace {

// A square is rank * 8 + file, so a1 is 0, e4 is 3 * 8 + 4 = 28 and h8 is 63. Only the first two
// characters are read and nothing checks them, so a name must be a lower-case file letter followed
// by a rank digit.
int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

// The text holds both squares back to back: in "e4d5" the first call reads e4 (28), the second
// starts two characters on and reads d5 (35). Promotions, en passant and castling must pass their
// kind, because the text alone leaves it Normal.
Move move(const char* text, int kind = Normal) { return makeMoveCode(sq(text), sq(text + 2), kind); }

// The code that judges the piece standing on a square.
Move standing(const char* square) { return Move(sq(square) * 65); }

// The expected value is in pawns, seen from the side that makes the move; the cases count knight
// and bishop as 3, rook as 5 and queen as 9. With byOpponent 0 the move belongs to the side to
// move, with 1 to the other side.
struct SeeCase {
    const char* what;
    const char* fen;
    Move m;
    int byOpponent;
    int expected;
};

}  // namespace

TEST(See, ExchangesOnOneSquare) {
    // The case of the second rook runs 5 - 5 + 1 = 1: rook takes rook, the c7 pawn retakes, the
    // rook from d1 takes that pawn. With two black rooks on the d-file it is 1 - 3 + 5 - 3 = 0. A
    // side may also decline: taking the knight on f3 would win 3 but lose the rook to the e2 pawn,
    // so Black stays away and the result is 0.
    const SeeCase cases[] = {
        {"pawn takes a loose knight", "4k3/8/8/3n4/4P3/8/8/4K3 w - - 0 1", move("e4d5"), 0, 3},
        {"pawn takes a knight defended by a pawn", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", move("e4d5"), 0, 2},
        {"knight takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/4N3/8/4K3 w - - 0 1", move("e3d5"), 0, -2},
        {"queen takes a pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3QK3 w - - 0 1", move("d1d5"), 0, -8},
        {"rook takes a queen defended by a pawn", "4k3/8/2p5/3q4/8/8/8/3RK3 w - - 0 1", move("d1d5"), 0, 4},
        {"quiet knight move onto a pawn's attack", "4k3/8/8/8/6p1/8/8/4K1N1 w - - 0 1", move("g1f3"), 0, -3},
        {"quiet knight move, rook attacks, pawn defends", "4kr2/8/8/8/8/8/4P3/4K1N1 w - - 0 1", move("g1f3"), 0, 0},
        {"quiet rook move, two queens attack, one rook defends", "4q2k/8/4q3/8/R7/8/8/4R1K1 w - - 0 1",
         move("a4e4"), 0, 0},
        {"second rook behind the first joins after it captures", "4k3/2p5/3r4/8/8/8/3R4/3RK3 w - - 0 1",
         move("d2d6"), 0, 1},
        {"second defender behind the first joins after it captures", "3rk3/3r4/8/3p4/8/2N5/6B1/4K3 w - - 0 1",
         move("c3d5"), 0, 0},
        {"pawn recaptures before knight", "4k3/8/2p2n2/3p4/4P3/1B6/8/4K3 w - - 0 1", move("b3d5"), 0, -2},
        {"the lower bishop is blocked: bishops sit out the turn", "4k3/5b2/8/3p4/2r5/1bN5/8/4K3 w - - 0 1",
         move("c3d5"), 0, 1},
        {"the same with the lower bishop free", "4k3/5b2/8/3p4/8/1bN5/8/4K3 w - - 0 1", move("c3d5"), 0, -2},
        {"king recaptures a loose bishop", "4k3/5p2/8/8/2B5/8/8/4K3 w - - 0 1", move("c4f7"), 0, -2},
        {"king may not recapture a defended one", "4k3/5p2/8/6N1/2B5/8/8/4K3 w - - 0 1", move("c4f7"), 0, 1},
        {"black captures", "4k3/8/4p3/3N4/8/8/8/4K3 b - - 0 1", move("e6d5"), 0, 3},
        {"the opponent's capture judged from its side", "4k3/8/8/3n4/4P3/8/8/4K3 b - - 0 1", move("e4d5"), 1, 3},
    };
    for (const SeeCase& c : cases) {
        Position p;
        parseFen(p, c.fen);
        EXPECT_EQ(see(p, c.m, c.byOpponent), c.expected) << c.what << ": " << c.fen;
    }
}

TEST(See, PromotionsEnPassantAndCastling) {
    const char* const promoting = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
    // A promoting pawn is weighed as a pawn: on b8 it loses 1 to the rook on a8, whichever of
    // queen or knight it becomes, and b7xa8 earns the rook's 5 with nothing added for the new
    // queen. Kinds that are not judged give 0 even when material changes hands, as in d5xe6.
    const SeeCase cases[] = {
        {"queen promotion onto an attacked square is a pawn move", promoting, move("b7b8", PromoQueen), 0, -1},
        {"knight promotion likewise", promoting, move("b7b8", PromoKnight), 0, -1},
        {"promotion capture counts only the victim", promoting, move("b7a8", PromoQueen), 0, 5},
        {"rook promotion is not judged", promoting, move("b7b8", PromoRook), 0, 0},
        {"bishop promotion is not judged", promoting, move("b7b8", PromoBishop), 0, 0},
        {"en passant is not judged", "4k3/8/2p5/3Pp3/8/8/8/4K3 w - e6 0 1", move("d5e6", EnPassant), 0, 0},
        {"castling is not judged", "4kr2/8/8/8/8/8/8/4K2R w K - 0 1", move("e1g1", Castle), 0, 0},
    };
    for (const SeeCase& c : cases) {
        Position p;
        parseFen(p, c.fen);
        EXPECT_EQ(see(p, c.m, c.byOpponent), c.expected) << c.what << ": " << c.fen;
    }
}

TEST(See, JudgingThePieceOnASquare) {
    // A standing piece has won nothing, so the balance starts with its loss: the rook costs 5, and
    // if the c3 pawn can retake the bishop the result is -5 + 3 = -2. In the last case Black is to
    // move and the rook is White's, hence byOpponent 1.
    const SeeCase cases[] = {
        {"loose rook attacked by a bishop", "4k3/8/5b2/8/3R4/8/8/4K3 w - - 0 1", standing("d4"), 0, -5},
        {"rook defended by a pawn", "4k3/8/5b2/8/3R4/2P5/8/4K3 w - - 0 1", standing("d4"), 0, -2},
        {"nobody attacks it", "4k3/8/8/5b2/3R4/8/8/4K3 w - - 0 1", standing("d4"), 0, 0},
        {"the side that just moved", "4k3/8/5b2/8/3R4/8/8/4K3 b - - 0 1", standing("d4"), 1, -5},
    };
    for (const SeeCase& c : cases) {
        Position p;
        parseFen(p, c.fen);
        EXPECT_EQ(see(p, c.m, c.byOpponent), c.expected) << c.what << ": " << c.fen;
    }
}

// The threshold tests must agree with the full exchange on every move of many varied positions.
TEST(See, ThresholdTestsAgreeWithTheFullExchange) {
    const char* const starts[] = {
        "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "2rr2k1/1pqnbppp/p2p1n2/Pb2p3/4P3/2NNBB2/1PPQ1PPP/R2R2K1 b - -",
    };
    // Counts the moves checked, so that the test cannot pass because the callback saw few
    // positions or none. A failed ASSERT inside the lambda leaves only that call, and the games
    // may go on with the next position.
    int compared = 0;
    playRandomGames(starts, 3, 30, 60, 7, [&](const Position& p, std::mt19937&) {
        Move moves[MaxMoves];
        int n = generateAll(p, moves);
        for (int i = 0; i < n; i++, compared++) {
            ASSERT_EQ(seeAtLeastZero(p, moves[i]), see(p, moves[i], 0) >= 0) << moves[i];
            // The picker's entry for captures whose two types it read from the ordering key.
            const int victim = pieceTypeOn(p, sideToMove(p) ^ 1, moveTo(moves[i]));
            // An empty target gives victim 0. Promotions and en passant are kept out by the kind
            // test, since the capture entry is told only the victim's and the mover's types.
            if (moveKind(moves[i]) == Normal && victim) {
                const int mover = pieceTypeOn(p, sideToMove(p), moveFrom(moves[i]));
                ASSERT_EQ(seeCaptureAtLeastZero(p, moves[i], victim, mover), see(p, moves[i], 0) >= 0) << moves[i];
            }
            // The threshold walk stops at different points for each threshold and either side.
            for (int byOpponent = 0; byOpponent < 2; byOpponent++) {
                // The full value is computed once per side and then held against thresholds around
                // it: with full at -2, the thresholds -6 and -2 must hold and -1 upwards must
                // fail. Zero is left out here; for the side to move it was checked above.
                const int full = see(p, moves[i], byOpponent);
                for (int threshold : {-6, -2, -1, 1, 2, 3, 7})
                    ASSERT_EQ(seeAtLeast(p, moves[i], byOpponent, threshold), full >= threshold)
                        << moves[i] << " by opponent " << byOpponent << " threshold " << threshold;
            }
        }
        // Pieces judged where they stand, as the search asks for its moving piece.
        for (int sq = 0; sq < 64; sq++)
            if (occupiedSquares(p) & bit(sq)) {
                // The loop variable hides the helper sq, so the code is built from the number: sq
                // * 65 is sq * 64 + sq, the same square as both from and to. Pieces of both
                // colours come by, each judged for either side.
                const Move m = Move(sq * 65);
                for (int byOpponent = 0; byOpponent < 2; byOpponent++)
                    for (int threshold : {-1, 0, 1})
                        ASSERT_EQ(seeAtLeast(p, m, byOpponent, threshold), see(p, m, byOpponent) >= threshold)
                            << m << " by opponent " << byOpponent << " threshold " << threshold;
            }
    });
    EXPECT_GT(compared, 10000);
}
