// Attack and check queries: attack maps, the two check tests, the pruning check guess and the last-move threat grade.
#include <gtest/gtest.h>

#include <random>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"
#include "support/fixtures.h"

namespace {

int sq(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

Move move(const char* text, int kind = Normal) { return makeMoveCode(sq(text), sq(text + 2), kind); }

// Reference attack test: a slow look from the square outwards for each kind of attacker.
bool attackedSlow(const Position& p, int s, int c) {
    const Bitboard* own = p.pieces[c];
    const Bitboard occupancy = occupiedSquares(p);
    const int straight[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    const int diagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int d = 0; d < 4; d++) {
        for (int pass = 0; pass < 2; pass++) {
            const int* step = pass ? diagonal[d] : straight[d];
            const Bitboard sliders = own[Queen] | (pass ? own[Bishop] : own[Rook]);
            for (int r = rankOf(s) + step[0], f = fileOf(s) + step[1]; r >= 0 && r < 8 && f >= 0 && f < 8;
                 r += step[0], f += step[1]) {
                if (sliders & bit(r * 8 + f)) return true;
                if (occupancy & bit(r * 8 + f)) break;
            }
        }
    }
    for (int from = 0; from < 64; from++) {
        int dr = rankOf(s) - rankOf(from), df = fileOf(s) - fileOf(from);
        int adr = dr < 0 ? -dr : dr, adf = df < 0 ? -df : df;
        if ((own[Knight] & bit(from)) && adr * adf == 2) return true;
        if ((own[King] & bit(from)) && from != s && adr <= 1 && adf <= 1) return true;
        if ((own[Pawn] & bit(from)) && adf == 1 && dr == (c == White ? 1 : -1)) return true;
    }
    return false;
}

}  // namespace

TEST(AttackedBy, InitialPosition) {
    const Position p = fromFen(StartFen);
    EXPECT_EQ(attackedBy(p, White), 0x0000000000ffff7eULL);
    EXPECT_EQ(attackedBy(p, Black), 0x7effff0000000000ULL);
    EXPECT_EQ(sideInCheck(p, White), 0);
    EXPECT_EQ(sideInCheck(p, Black), 0);
}

// Random play from a few busy positions: the attack map agrees with a slow square-by-square look,
// and the fast king test agrees with the exact one.
TEST(AttackedBy, AgreesWithSlowLookAndKingTestsAgreeInRandomPlay) {
    const char* const starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    };
    std::mt19937 rng(7);
    for (const char* fen : starts) {
        for (int game = 0; game < 10; game++) {
            Position line[80];
            line[0] = fromFen(fen);
            for (int ply = 0; ply + 1 < 80; ply++) {
                const Position& p = line[ply];
                for (int c = White; c <= Black; c++) {
                    const Bitboard map = attackedBy(p, c);
                    for (int s = 0; s < 64; s++)
                        ASSERT_EQ((map & bit(s)) != 0, attackedSlow(p, s, c)) << fen << " ply " << ply << " sq " << s;
                    ASSERT_EQ(kingAttacked(p, c), sideInCheck(p, c)) << fen << " ply " << ply;
                }
                Move moves[MaxMoves];
                const int n = generateAll(p, moves);
                int legal = 0;
                Move chosen = 0;
                for (int i = 0; i < n; i++) {
                    Position child;
                    if (!makeMove(p, child, moves[i]) || kingAttacked(child, sideToMove(p))) continue;
                    if (rng() % ++legal == 0) chosen = moves[i];
                }
                if (!chosen) break;
                makeMove(p, line[ply + 1], chosen);
            }
        }
    }
}

TEST(KingAttacked, ByEachKindOfPieceAndOnlyInThePawnsDirection) {
    struct Case {
        const char* fen;
        int white, black;
    } const cases[] = {
        {"4k3/8/8/8/4P3/8/8/4RK2 w - - 0 1", 0, 0},     // rook shielded by its own pawn
        {"4k3/8/8/4P3/8/8/8/4RK2 b - - 0 1", 0, 0},     // still shielded after the advance
        {"4k3/8/8/3P4/8/8/8/4RK2 b - - 0 1", 0, 1},     // the pawn captured off the file
        {"4k3/8/8/3p4/4K3/8/8/8 w - - 0 1", 1, 0},      // black pawn checks downwards
        {"4k3/8/8/8/4K3/3p4/8/8 w - - 0 1", 0, 0},      // ... never upwards
        {"4k3/3P4/8/8/8/8/8/4K3 b - - 0 1", 0, 1},      // white pawn checks upwards
        {"4k3/8/8/8/8/5n2/8/4K3 w - - 0 1", 1, 0},      // knight
        {"4k3/8/8/8/8/8/8/B3K2b w - - 0 1", 0, 0},      // bishops on the wrong colour
        {"4k3/8/8/8/1b6/8/8/4K3 w - - 0 1", 1, 0},      // bishop on a clear diagonal
        {"4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1", 0, 0},    // ... blocked
        {"q3k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},       // queen far off any line
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", 1, 0},       // queen along the rank
        {"8/8/8/8/8/3k4/8/3K4 w - - 0 1", 0, 0},        // kings two apart
        {"8/8/8/8/8/3k4/3K4/8 w - - 0 1", 1, 1},        // kings adjacent (never legal, both see it)
    };
    for (const Case& c : cases) {
        Position p;
        parseFen(p, c.fen);
        EXPECT_EQ(kingAttacked(p, White), c.white) << c.fen;
        EXPECT_EQ(kingAttacked(p, Black), c.black) << c.fen;
        EXPECT_EQ(sideInCheck(p, White), c.white) << c.fen;
        EXPECT_EQ(sideInCheck(p, Black), c.black) << c.fen;
    }
    // Only the low bit of the colour counts.
    Position p;
    parseFen(p, "4k3/8/8/3p4/4K3/8/8/8 w - - 0 1");
    EXPECT_EQ(kingAttacked(p, 2), 1);
    EXPECT_EQ(kingAttacked(p, 3), 0);
}

TEST(KingAttacked, KingLessRecordIsHarmless) {
    Position p;
    parseFen(p, "8/8/8/8/8/8/8/4K3 w - - 0 1");
    EXPECT_EQ(kingAttacked(p, Black), 0);
    EXPECT_EQ(sideInCheck(p, Black), 0);
    EXPECT_EQ(givesCheck(p, move("e1e2")), 0);
}

TEST(GivesCheck, DirectDiscoveredAndTheCasesItDoesNotSee) {
    struct Case {
        const char* fen;
        Move m;
        int expected;
    } const cases[] = {
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", move("e4f6"), 1},                       // knight jump onto the king
        {"4k3/8/8/8/4N3/8/8/4K3 w - - 0 1", move("e4c5"), 0},
        {"4k3/8/8/8/4B3/8/8/4QK2 w - - 0 1", move("e4d5"), 1},                      // bishop uncovers the queen
        {"4k3/8/8/8/4B3/8/8/4QK2 w - - 0 1", move("e4d3"), 1},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", move("a1a8"), 1},                        // rook along the back rank
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", move("a1a7"), 0},
        {"4k3/8/8/8/8/8/8/R3K3 w - - 0 1", move("a1a4"), 0},                        // a rook has no diagonal
        {"2n1k3/8/8/8/8/8/8/R3K3 w - - 0 1", move("a1a8"), 0},                      // rook blocked by c8
        {"4k3/8/8/8/8/8/8/4K1Q1 w - - 0 1", move("g1b6"), 0},
        {"4k3/8/8/8/8/8/8/4K1Q1 w - - 0 1", move("g1g6"), 1},                       // queen diagonal
        {"4k3/5p2/8/8/8/8/8/4K1Q1 w - - 0 1", move("g1g6"), 0},                     // ... blocked
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", move("f1c4"), 0},
        {"4k3/8/8/8/8/8/8/4KB2 w - - 0 1", move("f1b5"), 1},                        // bishop diagonal
        {"4k3/8/3P4/8/8/8/8/4K3 w - - 0 1", move("d6d7"), 1},                       // pawn push checks
        {"4k3/8/4P3/8/8/8/8/4K3 w - - 0 1", move("e6e7"), 0},
        {"8/8/8/8/R2K3k/8/8/8 w - - 0 1", move("d4d5"), 1},                         // king uncovers the rook
        {"8/8/8/8/R2K3k/8/8/8 w - - 0 1", move("d4e4"), 0},                         // ... not off the line
        {"5k2/8/8/8/8/8/8/4K2R w K - 0 1", makeMoveCode(sq("e1"), sq("g1"), Castle), 0},  // castled rook unseen
        {"7k/P7/8/8/8/8/8/K7 w - - 0 1", move("a7a8", PromoQueen), 0},              // promotion judged as a pawn
        // En passant: a check uncovered through the captured pawn's square is not seen; the pawn's own is.
        {"4k3/6b1/8/8/3Pp3/8/8/K7 b - d3 0 1", makeMoveCode(sq("e4"), sq("d3"), EnPassant), 0},
        {"4k3/8/8/8/3Pp3/8/2K5/8 b - d3 0 1", makeMoveCode(sq("e4"), sq("d3"), EnPassant), 1},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", move("e8d7"), 0},
        {"4k3/8/8/8/8/4r3/8/K7 b - - 0 1", move("e3a3"), 1},                        // black rook checks
    };
    for (const Case& c : cases) {
        Position p;
        parseFen(p, c.fen);
        char text[6];
        moveToText(c.m, text);
        EXPECT_EQ(givesCheck(p, c.m), c.expected) << c.fen << " " << text;
    }
}

TEST(LastMoveThreat, GradesThePieceThatJustMoved) {
    struct Case {
        const char* fen;
        Move m;
        int expected;
    } const cases[] = {
        {"4k3/8/3n4/8/4P3/8/8/4K3 w - - 0 1", move("e4e5"), 2},       // pawn hits a knight
        {"4k3/8/3n1p2/8/4P3/8/8/4K3 w - - 0 1", move("e4e5"), 2},     // ... even where it can be taken
        {"4k3/8/3p4/8/4P3/8/8/4K3 w - - 0 1", move("e4e5"), 0},       // pawns are not graded
        {"8/8/3k4/8/4P3/8/8/4K3 w - - 0 1", move("e4e5"), 2},         // the king counts
        {"4k3/8/4n3/8/8/8/8/1B2K3 w - - 0 1", move("b1a2"), 1},       // bishop wins a loose knight
        {"4k3/5p2/4n3/8/8/8/8/1B2K3 w - - 0 1", move("b1a2"), 0},     // ... not a defended one
        {"4k3/8/4r3/8/8/8/8/1B4K1 w - - 0 1", move("b1a2"), 2},       // bishop hits a rook
        {"4k3/8/4r3/3P4/8/8/8/1B4K1 w - - 0 1", move("b1a2"), 0},     // ... through its own pawn: nothing
        {"4k3/8/8/3n4/8/8/8/1N2K3 w - - 0 1", move("b1c3"), 0},       // knight on knight is not graded
        {"4k3/8/8/3r4/8/8/8/1N2K3 w - - 0 1", move("b1c3"), 2},       // knight hits a rook
        {"4k3/8/8/3b4/8/8/8/1N2K3 w - - 0 1", move("b1c3"), 1},       // ... a loose bishop
        {"4k3/8/2p5/3b4/8/8/8/1N2K3 w - - 0 1", move("b1c3"), 0},     // ... a bishop defended by a pawn
        {"3qk3/8/8/8/8/8/8/R3K3 w - - 0 1", move("a1d1"), 2},         // rook hits a queen
        {"3qk3/8/3p4/8/8/8/8/R3K3 w - - 0 1", move("a1d1"), 0},       // ... behind a pawn
        {"4k3/8/8/8/8/8/8/R2bK3 w - - 0 1", move("a1b1"), 1},         // rook hits a loose bishop beside it
        {"6k1/8/8/8/3r4/8/8/Q3K3 w - - 0 1", move("a1a4"), 1},        // queen wins a loose rook
        {"4k3/8/2p5/3r4/8/8/8/Q3K3 w - - 0 1", move("a1a5"), 0},      // ... not one defended by a pawn
        {"8/8/8/8/2k5/3p4/8/4K3 w - - 0 1", move("e1d2"), 0},         // king next to a defended pawn
        {"k7/8/8/8/8/3p4/8/4K3 w - - 0 1", move("e1d2"), 1},          // king next to a loose pawn
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", 0, 0},                      // a null move threatens nothing
        {"4k3/8/3N4/8/8/8/8/4K3 b - - 0 1", move("e8e7"), 1},         // black king wins a loose knight
        {"4k3/8/3N4/2P5/8/8/8/4K3 b - - 0 1", move("e8e7"), 0},       // ... not a defended one
    };
    for (const Case& c : cases) {
        Position root, child;
        parseFen(root, c.fen);
        ASSERT_EQ(makeMove(root, child, c.m), 1) << c.fen;
        char text[6];
        moveToText(c.m, text);
        EXPECT_EQ(lastMoveThreat(child), c.expected) << c.fen << " " << text;
    }
    // A White-to-move root is never graded, even with the double push its en-passant field implies;
    // with Black to move the implied push counts.
    EXPECT_EQ(lastMoveThreat(fromFen("4k3/8/3n4/4P3/8/8/8/4K3 w - - 0 1")), 0);
    EXPECT_EQ(lastMoveThreat(fromFen("4k3/8/8/3Pp3/3N4/8/8/4K3 w - e6 0 1")), 0);
    EXPECT_EQ(lastMoveThreat(fromFen("4k3/8/8/3n4/3pP3/8/8/4K3 b - e3 0 1")), 2);
}
