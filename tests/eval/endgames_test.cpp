// Endgame evaluators: worked values in both colour arrangements, and their symmetry over random placements.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "eval/endgames.h"
#include "eval/kpk.h"
#include "eval/material.h"
#include "support/fixtures.h"

namespace {

// Calls the evaluators for KBNK, KBPK, KNPK and KPK directly, past the caches and the tempo of the
// full evaluation. One test pins worked values for either colour as the stronger side; the other
// draws random placements, builds their FEN text and compares each with its file mirror and its
// colour mirror. The KPK tables must be initialised first, which each test does for itself so that
// it can run alone.
TEST(EndgameEvaluators, WorkedValuesForWhite) {
    initKPK();
    // Values are relative to White whoever moves: the won pawn ending is 514 for both sides to
    // move. The move matters only through the play: with the king on d8 against the pawn on a6,
    // Black to move gets back in time (6), White to move wins (412).
    const struct {
        const char* what;
        EndgameEvaluator evaluator;
        const char* fen;
        int value;
    } cases[] = {
        {"KBNK, dark bishop, king in its corner", evalKBNK, "8/8/3K4/8/8/8/3N4/k1B5 w - - 0 1", 374},
        {"KBNK, king in the wrong corner", evalKBNK, "8/8/3K4/8/8/8/3N4/2B4k w - - 0 1", 232},
        {"KBNK, light bishop, near h1", evalKBNK, "8/8/8/8/4BN2/2K5/7k/8 w - - 0 1", 356},
        {"KBNK, Black's pieces as they stand", evalKBNK, "K1b5/3n4/8/8/8/3k4/8/8 b - - 0 1", -374},

        {"KBPK, rook pawn, king reaches the corner", evalKBPK, "1k6/8/P7/8/8/8/8/2B3K1 b - - 0 1", 4},
        {"KBPK, the same with White to move", evalKBPK, "1k6/8/P7/8/8/8/8/2B3K1 w - - 0 1", 4},
        {"KBPK, just in time with Black to move", evalKBPK, "3k4/8/P7/8/8/8/8/2B3K1 b - - 0 1", 6},
        {"KBPK, a tempo short with White to move", evalKBPK, "3k4/8/P7/8/8/8/8/2B3K1 w - - 0 1", 412},
        {"KBPK, bishop of the corner's colour", evalKBPK, "1k6/8/P7/8/8/8/8/1B4K1 b - - 0 1", 408},
        {"KBPK, centre pawn", evalKBPK, "4k3/8/8/4P3/8/3BK3/8/8 w - - 0 1", 400},
        {"KBPK, Black strong, just in time", evalKBPK, "2b3k1/8/8/8/8/p7/8/3K4 w - - 0 1", -6},
        {"KBPK, Black strong and to move", evalKBPK, "2b3k1/8/8/8/8/p7/8/3K4 b - - 0 1", -412},
        {"KBPK, Black strong, h-pawn with the wrong bishop", evalKBPK, "k7/8/8/4b3/8/7p/8/6K1 w - - 0 1", -4},

        {"KNPK, rook pawn on the seventh, king in the corner", evalKNPK, "k7/P7/8/8/8/8/8/3NK3 w - - 0 1", 3},
        {"KNPK, centre pawn", evalKNPK, "4k3/8/8/4P3/8/2N1K3/8/8 w - - 0 1", 389},
        {"KNPK, Black strong, centre pawn", evalKNPK, "8/8/2n1k3/8/4p3/8/8/4K3 b - - 0 1", -389},
        {"KNPK, Black strong, rook pawn on its seventh", evalKNPK, "8/8/3n4/8/2k5/8/7p/7K b - - 0 1", -5},

        {"KPK, won whoever moves", evalKPK, "4k3/8/4K3/4P3/8/8/8/8 w - - 0 1", 514},
        {"KPK, won whoever moves, Black to move", evalKPK, "4k3/8/4K3/4P3/8/8/8/8 b - - 0 1", 514},
        {"KPK, rook pawn", evalKPK, "k7/8/8/8/8/8/P7/K7 w - - 0 1", 3},
        {"KPK, opposition against White", evalKPK, "8/4k3/8/4K3/4P3/8/8/8 w - - 0 1", 3},
        {"KPK, opposition for White", evalKPK, "8/4k3/8/4K3/4P3/8/8/8 b - - 0 1", 498},
        {"KPK, g-pawn", evalKPK, "6k1/8/6K1/6P1/8/8/8/8 w - - 0 1", 514},
        {"KPK, Black's pawn, opposition against Black", evalKPK, "8/8/8/4p3/4k3/8/4K3/8 b - - 0 1", -3},
        {"KPK, Black's pawn, opposition for Black", evalKPK, "8/8/8/4p3/4k3/8/4K3/8 w - - 0 1", -498},
        {"KPK, Black's pawn on its seventh", evalKPK, "8/8/8/8/8/8/p7/2k1K3 w - - 0 1", -546},
    };
    for (const auto& c : cases) EXPECT_EQ(c.evaluator(fromFen(c.fen)), c.value) << c.what << ": " << c.fen;
}

// Random placements of the ending's pieces, and the same board with files or colours mirrored.
std::string placementFen(const char* pieces, const int* squares, bool whiteToMove) {
    char board[64];
    for (char& ch : board) ch = 0;
    // The length of pieces decides how many squares are read. Squares must differ, or a later
    // piece would replace an earlier one.
    for (int i = 0; pieces[i]; i++) board[squares[i]] = pieces[i];
    std::string fen;
    // FEN starts with the eighth rank while index 0 is a1, so ranks run downwards and files
    // upwards.
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char ch = board[rank * 8 + file];
            if (!ch) {
                empty++;
                continue;
            }
            // A run of empty squares is written just before the next piece and then reset: a king
            // on a8 gives k, and the seven squares after it are flushed as 7 when the rank ends.
            if (empty) fen += char('0' + empty), empty = 0;
            fen += ch;
        }
        if (empty) fen += char('0' + empty);
        if (rank) fen += '/';
    }
    return fen + (whiteToMove ? " w - - 0 1" : " b - - 0 1");
}

TEST(EndgameEvaluators, FileMirrorKeepsAndColourMirrorNegatesTheValue) {
    initKPK();
    const struct {
        EndgameEvaluator evaluator;
        const char* pieces;
    } endings[] = {{evalKBNK, "KkBN"}, {evalKBPK, "KkBP"}, {evalKNPK, "KkNP"}, {evalKPK, "KkP"}};
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        // Unsigned arithmetic wraps without undefined behaviour. The low bits are shifted out
        // because they repeat quickly: with an odd factor and an odd increment the lowest bit
        // simply alternates, and next(2) would follow it.
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % uint32_t(n));
    };
    for (const auto& e : endings) {
        int tried = 0;
        // Only accepted placements count, so each ending gets 1500 real comparisons however many
        // draws are rejected.
        while (tried < 1500) {
            const int n = int(std::string(e.pieces).size());
            int squares[4], fileMirror[4], colourMirror[4];
            bool distinct = true;
            for (int i = 0; i < n; i++) {
                squares[i] = next(64);
                for (int j = 0; j < i; j++) distinct = distinct && squares[j] != squares[i];
                // XOR with 7 flips the file (a1, 0, becomes h1, 7) and XOR with 56 flips the rank
                // (a1 becomes a8, 56).
                fileMirror[i] = squares[i] ^ 7;
                colourMirror[i] = squares[i] ^ 56;
            }
            const int pawnSlot = n - 1;
            // The pawn, where there is one, is the last letter of pieces; it may not stand on the
            // first or last rank. In KBNK that slot is a knight, which may stand anywhere.
            if (!distinct || (e.pieces[pawnSlot] == 'P' && (squares[pawnSlot] < 8 || squares[pawnSlot] >= 56))) continue;
            const bool whiteToMove = next(2) == 0;
            Position p{}, q{}, r{};
            std::string swapped(e.pieces);
            for (char& ch : swapped) ch = char(std::isupper((unsigned char)ch) ? std::tolower(ch) : std::toupper(ch));
            // Placements that the parser refuses are drawn again. Once one is accepted its mirrors
            // must parse too, hence the assertions that follow.
            if (!parseFen(p, placementFen(e.pieces, squares, whiteToMove).c_str())) continue;
            ASSERT_TRUE(parseFen(q, placementFen(e.pieces, fileMirror, whiteToMove).c_str()));
            ASSERT_TRUE(parseFen(r, placementFen(swapped.c_str(), colourMirror, !whiteToMove).c_str()));
            // The positions are parsed but not refreshed, so the evaluators have to work from the
            // placement and the side to move, without psqt or phase.
            const int value = e.evaluator(p);
            EXPECT_EQ(e.evaluator(q), value) << placementFen(e.pieces, squares, whiteToMove);
            // Swapping colours hands the same ending to the other side, so the White-relative
            // value changes sign. The side to move is swapped as well, or a position decided by
            // one tempo would become a different one.
            EXPECT_EQ(e.evaluator(r), -value) << placementFen(e.pieces, squares, whiteToMove);
            tried++;
        }
    }
}

}  // namespace
