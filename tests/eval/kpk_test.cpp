// KPK bitbase: known positions, and every position against a plain solver of the ending on the real board.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/kpk.h"

namespace {

int square(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// White owns the pawn; the bitbase wants the board turned so that the pawn runs down.
bool whiteWins(const char* whiteKing, const char* pawn, const char* blackKing, bool whiteToMove) {
    return probeKPK(square(whiteKing) ^ 56, square(pawn) ^ 56, square(blackKing) ^ 56, whiteToMove);
}

TEST(KpkBitbase, KnownPositions) {
    initKPK();
    const struct {
        const char *whiteKing, *pawn, *blackKing;
        bool wonWhiteToMove, wonBlackToMove;
    } cases[] = {
        {"e6", "e5", "e8", true, true},    // the king on the sixth rank in front of its pawn
        {"e5", "e4", "e7", false, true},   // the opposition decides
        {"a1", "a2", "a8", false, false},  // rook pawn, the lone king in the corner
        {"c6", "c5", "a8", true, true},
        {"g6", "g5", "g8", true, true},    // files e-h are read through the mirror
        {"a1", "e4", "e5", false, false},  // the pawn falls
        {"b4", "b7", "a6", true, false},   // b8=Q stalemates, b8=R wins
        {"a5", "c7", "a7", true, false},   // c8=Q stalemates, c8=R wins
        {"d5", "d2", "d7", true, true},    // a pawn move hands over the move
    };
    for (const auto& c : cases) {
        EXPECT_EQ(whiteWins(c.whiteKing, c.pawn, c.blackKing, true), c.wonWhiteToMove)
            << "K" << c.whiteKing << " P" << c.pawn << " k" << c.blackKing << " White to move";
        EXPECT_EQ(whiteWins(c.whiteKing, c.pawn, c.blackKing, false), c.wonBlackToMove)
            << "K" << c.whiteKing << " P" << c.pawn << " k" << c.blackKing << " Black to move";
    }
}

TEST(KpkBitbase, SecondInitialisationKeepsTheTable) {
    initKPK();
    std::vector<uint8_t> first(kpkBitbase, kpkBitbase + sizeof kpkBitbase);
    initKPK();
    EXPECT_EQ(std::memcmp(first.data(), kpkBitbase, sizeof kpkBitbase), 0);
}

TEST(KpkBitbase, PawnOffItsRanksReadsAsNotWon) {
    initKPK();
    for (int file = 0; file < 8; file++) {
        EXPECT_FALSE(probeKPK(27, file, 45, true));
        EXPECT_FALSE(probeKPK(27, 56 + file, 45, false));
    }
}

// A separate solver of the ending: White king, White pawn running up the board on any file, Black
// king, solved pawn square by pawn square from the most advanced, each slice by repeating a plain
// one-ply minimax until nothing changes.
struct Square {
    int file, rank;
};
bool onBoard(Square s) { return s.file >= 0 && s.file < 8 && s.rank >= 0 && s.rank < 8; }
bool same(Square a, Square b) { return a.file == b.file && a.rank == b.rank; }
bool touching(Square a, Square b) { return std::abs(a.file - b.file) <= 1 && std::abs(a.rank - b.rank) <= 1; }
bool pawnHits(Square pawn, Square s) { return s.rank == pawn.rank + 1 && std::abs(s.file - pawn.file) == 1; }

// Does a queen or rook on piece attack s, the white king standing in the way?
bool lineHits(Square piece, Square s, Square whiteKing, bool queen) {
    int df = s.file - piece.file, dr = s.rank - piece.rank;
    bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
    if (same(piece, s) || !(straight || (queen && diagonal))) return false;
    int stepF = df > 0 ? 1 : df < 0 ? -1 : 0, stepR = dr > 0 ? 1 : dr < 0 ? -1 : 0;
    for (Square at = {piece.file + stepF, piece.rank + stepR}; !same(at, s); at.file += stepF, at.rank += stepR)
        if (same(at, whiteKing)) return false;
    return true;
}

// After promotion with Black to move: Black draws by taking the piece or by stalemate; every other
// king and queen (or rook) against king with White to move is a win.
bool promotedWinsForWhite(Square whiteKing, Square piece, Square blackKing, bool queen) {
    bool blackCanMove = false;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++) {
            Square to = {blackKing.file + df, blackKing.rank + dr};
            if ((df == 0 && dr == 0) || !onBoard(to) || touching(to, whiteKing)) continue;
            if (same(to, piece)) return false;
            if (!lineHits(piece, to, whiteKing, queen)) blackCanMove = true;
        }
    return blackCanMove || lineHits(piece, blackKing, whiteKing, queen);
}

struct KpkSolver {
    // won[pawn square][white king][black king][side to move], on the real board.
    std::vector<char> won = std::vector<char>(64 * 64 * 64 * 2, 0);
    char& at(Square pawn, Square wk, Square bk, int side) {
        return won[(((pawn.rank * 8 + pawn.file) * 64 + wk.rank * 8 + wk.file) * 64 + bk.rank * 8 + bk.file) * 2 + side];
    }

    static bool legal(Square pawn, Square wk, Square bk, int side) {
        if (same(wk, bk) || same(wk, pawn) || same(bk, pawn) || touching(wk, bk)) return false;
        return !(side == 0 && pawnHits(pawn, bk));  // Black cannot be in check with White to move
    }

    bool whiteToMoveWins(Square pawn, Square wk, Square bk) {
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++) {
                Square to = {wk.file + df, wk.rank + dr};
                if ((df == 0 && dr == 0) || !onBoard(to) || same(to, pawn) || touching(to, bk)) continue;
                if (at(pawn, to, bk, 1)) return true;
            }
        Square push = {pawn.file, pawn.rank + 1};
        if (same(push, wk) || same(push, bk)) return false;
        if (push.rank == 7)
            return promotedWinsForWhite(wk, push, bk, true) || promotedWinsForWhite(wk, push, bk, false);
        if (at(push, wk, bk, 1)) return true;
        Square twoSteps = {pawn.file, pawn.rank + 2};
        return pawn.rank == 1 && !same(twoSteps, wk) && !same(twoSteps, bk) && at(twoSteps, wk, bk, 1);
    }

    bool blackToMoveLoses(Square pawn, Square wk, Square bk) {
        bool anyMove = false;
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++) {
                Square to = {bk.file + df, bk.rank + dr};
                if ((df == 0 && dr == 0) || !onBoard(to) || touching(to, wk) || pawnHits(pawn, to)) continue;
                if (same(to, pawn)) return false;  // the pawn falls
                if (!at(pawn, wk, to, 0)) return false;
                anyMove = true;
            }
        return anyMove || pawnHits(pawn, bk);  // checkmate, or stalemate
    }

    void solve() {
        for (int rank = 6; rank >= 1; rank--)
            for (int file = 0; file < 8; file++) {
                Square pawn = {file, rank};
                for (bool changed = true; changed;) {
                    changed = false;
                    for (int w = 0; w < 64; w++)
                        for (int b = 0; b < 64; b++)
                            for (int side = 0; side < 2; side++) {
                                Square wk = {w % 8, w / 8}, bk = {b % 8, b / 8};
                                if (at(pawn, wk, bk, side) || !legal(pawn, wk, bk, side)) continue;
                                if (side == 0 ? whiteToMoveWins(pawn, wk, bk) : blackToMoveLoses(pawn, wk, bk))
                                    at(pawn, wk, bk, side) = 1, changed = true;
                            }
                }
            }
    }
};

TEST(KpkBitbase, AgreesWithAPlainSolverOnEveryPosition) {
    initKPK();
    KpkSolver solver;
    solver.solve();
    int checked = 0, wins = 0;
    for (int p = 8; p < 56; p++)
        for (int w = 0; w < 64; w++)
            for (int b = 0; b < 64; b++)
                for (int side = 0; side < 2; side++) {
                    Square pawn = {p % 8, p / 8}, wk = {w % 8, w / 8}, bk = {b % 8, b / 8};
                    if (!KpkSolver::legal(pawn, wk, bk, side)) continue;
                    bool expected = solver.at(pawn, wk, bk, side);
                    ASSERT_EQ(probeKPK(w ^ 56, p ^ 56, b ^ 56, side == 0), expected)
                        << "white king " << w << " pawn " << p << " black king " << b << " side " << side;
                    checked++;
                    wins += expected;
                }
    // Most positions are wins, a large minority draws: a solver that finds nothing proves little.
    EXPECT_GT(wins, checked / 2);
    EXPECT_LT(wins, checked * 4 / 5);
}

}  // namespace
