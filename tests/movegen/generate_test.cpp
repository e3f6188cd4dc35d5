// Move generators: emission order, castling conditions, the pseudo-legality test, and agreement of the
// partial generators with the full one over positions from random play.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "movegen/generate.h"

namespace {

// Coordinate text plus a tag for the kinds the text alone would hide.
std::string describe(Move m) {
    std::string s;
    s += char('a' + fileOf(moveFrom(m)));
    s += char('1' + rankOf(moveFrom(m)));
    s += char('a' + fileOf(moveTo(m)));
    s += char('1' + rankOf(moveTo(m)));
    static const char* const tags[8] = {"", ":dp", ":ep", ":castle", "q", "n", "r", "b"};
    return s + tags[moveKind(m)];
}

std::string describeAll(const Move* moves, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? " " : "") + describe(moves[i]);
    return s;
}

Position fromFen(const char* fen) {
    Position p;
    parseFen(p, fen);
    return p;
}

enum Generator { All, Captures, Quiets };

int runGenerator(Generator g, const Position& p, Move* out) {
    switch (g) {
        case All: return generateAll(p, out);
        case Captures: return generateCaptures(p, out);
        default: return generateQuiets(p, out);
    }
}

struct OrderCase {
    const char* fen;
    Generator generator;
    const char* expected;
};

}  // namespace

TEST(GenerateOrder, FullListsInEmissionOrder) {
    const OrderCase cases[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", All,
         "a2a3 b2b3 c2c3 d2d3 e2e3 f2f3 g2g3 h2h3 b1a3 b1c3 g1f3 g1h3 "
         "a2a4:dp b2b4:dp c2c4:dp d2d4:dp e2e4:dp f2f4:dp g2g4:dp h2h4:dp"},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", Captures, ""},
        // Non-capture promotions lead the full list; the capture list puts capturing promotions first
        // and keeps only queen and knight.
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", All,
         "b7b8q b7b8n b7b8r b7b8b b7a8q b7a8n b7a8r b7a8b e1d1 e1f1 e1d2 e1e2 e1f2"},
        {"r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", Captures, "b7a8q b7a8n b7b8q b7b8n"},
        // Black: promotions on rank 1 are the lowest targets, so they precede plain pawn captures in
        // the same direction; en passant, both castles, rooks and king in square order.
        {"r3k2r/8/8/8/3pP3/8/1p6/R3K3 b Qkq e3 0 1", All,
         "b2b1q b2b1n b2b1r b2b1b e8g8:castle e8c8:castle b2a1q b2a1n b2a1r b2a1b d4e3:ep d4d3 "
         "a8a1 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8 a8c8 a8d8 "
         "h8h1 h8h2 h8h3 h8h4 h8h5 h8h6 h8h7 h8f8 h8g8 "
         "e8d7 e8e7 e8f7 e8d8 e8f8"},
        {"r3k2r/8/8/8/3pP3/8/1p6/R3K3 b Qkq e3 0 1", Captures, "b2a1q b2a1n d4e3:ep b2b1q b2b1n a8a1"},
        {"r3k2r/8/8/8/3pP3/8/1p6/R3K3 b Qkq e3 0 1", Quiets,
         "e8g8:castle e8c8:castle d4d3 a8a2 a8a3 a8a4 a8a5 a8a6 a8a7 a8b8 a8c8 a8d8 "
         "h8h1 h8h2 h8h3 h8h4 h8h5 h8h6 h8h7 h8f8 h8g8 e8d7 e8e7 e8f7 e8d8 e8f8"},
        // Queens share one pass with the bishops and one with the rooks, lowest square first.
        {"7k/8/8/1r6/5p2/8/n2B4/1Q5K w - - 0 1", Captures, "b1a2 d2f4 b1b5"},
        // Pawn captures towards the a-file before those towards the h-file, each in square order.
        {"4k3/8/8/2p1p3/1P1P3p/6P1/8/4K3 w - - 0 1", Captures, "d4c5 g3h4 b4c5 d4e5"},
    };
    for (const OrderCase& c : cases) {
        Position p = fromFen(c.fen);
        Move moves[MaxMoves];
        int n = runGenerator(c.generator, p, moves);
        EXPECT_EQ(describeAll(moves, n), c.expected) << c.fen << " generator " << int(c.generator);
    }
}

TEST(GenerateCastles, OnlyFullyLegalCastlesAndShortFirst) {
    struct Case {
        const char* fen;
        int colour;
        const char* expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", White, "e1g1:castle e1c1:castle"},
        {"4k3/8/b7/8/8/8/8/R3K2R w KQ - 0 1", White, "e1c1:castle"},      // f1 attacked
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", White, "e1g1:castle e1c1:castle"},
        {"4k3/8/8/8/8/8/7b/R3K2R w KQ - 0 1", White, "e1c1:castle"},      // g1 attacked
        {"1r2k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", White, "e1g1:castle e1c1:castle"},  // b1 may be attacked
        {"2r1k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", White, "e1g1:castle"},     // c1 attacked
        {"4r1k1/8/8/8/8/8/8/R3K2R w KQ - 0 1", White, ""},                 // in check
        {"4k3/8/8/8/8/8/8/RN2K1NR w KQ - 0 1", White, ""},                 // b1 and g1 occupied
        {"4k3/8/8/8/8/8/8/4K3 w KQ - 0 1", White, "e1g1:castle e1c1:castle"},  // rights alone suffice
        {"4k3/8/8/8/8/8/8/R3K2R w Q - 0 1", White, "e1c1:castle"},
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", White, ""},
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", Black, "e8g8:castle e8c8:castle"},
        {"r3k2r/8/8/8/8/8/8/4K3 w kq - 0 1", Black, "e8g8:castle e8c8:castle"},  // side to move irrelevant
        {"r3k2r/8/8/8/8/8/8/4K1R1 b kq - 0 1", Black, "e8c8:castle"},
        {"r3k2r/8/8/8/8/8/8/4K3 b q - 0 1", Black, "e8c8:castle"},
    };
    for (const Case& c : cases) {
        Position p = fromFen(c.fen);
        Move moves[2];
        int n = generateCastles(p, c.colour, moves);
        EXPECT_EQ(describeAll(moves, n), c.expected) << c.fen;
    }
}

TEST(IsPseudoLegal, TableOfRememberedMoves) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    const char* italian = "r1bqk1nr/pppp1ppp/2n5/2b1p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";
    const char* afterD3 = "rnbqkbnr/pppppppp/8/8/8/3P4/PPP1PPPP/RNBQKBNR b KQkq - 0 1";
    const char* promo = "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1";
    const char* pawns = "4k3/8/8/3pP3/p7/P6p/8/4K3 w - d6 0 1";
    struct Case {
        const char* fen;
        Move move;
        int expected;
    };
    const Case cases[] = {
        {start, 0, 0},
        {start, makeMoveCode(12, 28, DoublePush), 1},
        {start, makeMoveCode(12, 28, Normal), 0},
        {start, makeMoveCode(12, 20, Normal), 1},
        {start, makeMoveCode(12, 20, DoublePush), 0},   // kind must fit the step
        {start, makeMoveCode(12, 20, PromoQueen), 0},   // no promotion off the back rank
        {start, makeMoveCode(6, 21, Normal), 1},         // g1f3
        {start, makeMoveCode(6, 12, Normal), 0},         // onto an own piece
        {start, makeMoveCode(6, 22, Normal), 0},         // g1g3: not a knight jump
        {start, makeMoveCode(5, 26, Normal), 0},         // f1c4 blocked by e2
        {start, makeMoveCode(52, 36, DoublePush), 0},    // Black's pawn, White to move
        {start, 12550, 0},                               // castle with f1 and g1 occupied
        {start, makeMoveCode(20, 28, Normal), 0},        // empty from-square
        {italian, 12550, 1},
        {italian, makeMoveCode(4, 6, Normal), 0},        // the same squares as a king step
        {italian, 12546, 0},
        {italian, makeMoveCode(26, 53, Normal), 1},      // Bc4xf7
        {italian, makeMoveCode(26, 53, PromoQueen), 0},  // only pawns promote
        {italian, makeMoveCode(21, 36, Normal), 1},      // Nf3xe5
        {italian, makeMoveCode(28, 36, Normal), 0},      // e4e5 blocked
        {italian, makeMoveCode(11, 27, DoublePush), 1},
        {italian, makeMoveCode(3, 12, Normal), 1},       // Qd1e2
        {italian, makeMoveCode(3, 39, Normal), 0},       // Qd1h5 blocked by the f3 knight
        {italian, makeMoveCode(7, 5, Normal), 1},        // Rh1f1
        {afterD3, makeMoveCode(51, 35, DoublePush), 1},
        {afterD3, makeMoveCode(19, 27, Normal), 0},      // White's pawn, Black to move
        {"rnbqkbnr/pppppppp/8/8/8/3P4/PPP1PPPP/RNBQKBNR w KQkq - 0 1", makeMoveCode(11, 27, DoublePush), 0},
        {promo, makeMoveCode(49, 57, PromoQueen), 1},
        {promo, makeMoveCode(49, 57, PromoBishop), 1},
        {promo, makeMoveCode(49, 57, Normal), 0},
        {promo, makeMoveCode(49, 56, PromoKnight), 1},
        {promo, makeMoveCode(49, 56, Normal), 0},
        {promo, makeMoveCode(49, 58, PromoQueen), 0},    // nothing to capture on c8
        {pawns, makeMoveCode(36, 43, EnPassant), 0},     // en passant never comes from memory
        {pawns, makeMoveCode(36, 43, Normal), 0},
        {pawns, makeMoveCode(36, 44, Normal), 1},
        {pawns, makeMoveCode(16, 24, Normal), 0},        // blocked by the a4 pawn
        {pawns, makeMoveCode(16, 23, Normal), 0},        // a3 "captures" h3 across the edge
        {pawns, makeMoveCode(16, 25, Normal), 0},        // b4 empty
        {pawns, makeMoveCode(36, 35, Normal), 0},        // sideways onto d5
        {pawns, makeMoveCode(4, 20, Normal), 0},         // king two steps
    };
    for (const Case& c : cases) {
        Position p = fromFen(c.fen);
        EXPECT_EQ(isPseudoLegal(p, c.move), c.expected) << c.fen << " " << describe(c.move);
        EXPECT_EQ(isPseudoLegal(p, c.move | 0xabcd0000u), c.expected) << "upper half must be ignored";
    }
}

namespace {

std::vector<Move> sortedList(const Move* moves, int n) {
    std::vector<Move> v(moves, moves + n);
    std::sort(v.begin(), v.end());
    return v;
}

bool hasDuplicates(std::vector<Move> sorted) { return std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end(); }

// Checks every generator against generateAll in one position.
void checkGenerators(const Position& p, std::mt19937& rng) {
    const int s = sideToMove(p);
    const Bitboard enemy = p.pieces[s ^ 1][0];
    Move all[MaxMoves], captures[MaxMoves], quiets[MaxMoves];
    const int nAll = generateAll(p, all);
    const int nCaptures = generateCaptures(p, captures);
    const int nQuiets = generateQuiets(p, quiets);

    std::vector<Move> sortedAll = sortedList(all, nAll);
    std::vector<Move> merged = sortedList(captures, nCaptures);
    ASSERT_FALSE(hasDuplicates(sortedAll));
    ASSERT_FALSE(hasDuplicates(merged));
    ASSERT_FALSE(hasDuplicates(sortedList(quiets, nQuiets)));
    for (int i = 0; i < nCaptures; ++i) {
        const Move m = captures[i];
        EXPECT_TRUE((enemy & bit(moveTo(m))) || moveKind(m) == EnPassant || moveKind(m) == PromoQueen ||
                    moveKind(m) == PromoKnight)
            << describe(m);
    }
    for (int i = 0; i < nQuiets; ++i) {
        const Move m = quiets[i];
        EXPECT_TRUE(!(occupiedSquares(p) & bit(moveTo(m))) && moveKind(m) <= Castle && moveKind(m) != EnPassant)
            << describe(m);
        merged.push_back(m);
    }
    for (int i = 0; i < nAll; ++i)
        if (moveKind(all[i]) == PromoRook || moveKind(all[i]) == PromoBishop) merged.push_back(all[i]);
    std::sort(merged.begin(), merged.end());
    ASSERT_EQ(merged, sortedAll);

    for (int i = 0; i < nAll; ++i)
        EXPECT_EQ(isPseudoLegal(p, all[i]), moveKind(all[i]) == EnPassant ? 0 : 1) << describe(all[i]);
    std::uniform_int_distribution<int> code(1, 0x7fff);
    for (int i = 0; i < 200; ++i) {
        const Move m = Move(code(rng));
        if (!std::binary_search(sortedAll.begin(), sortedAll.end(), m)) {
            EXPECT_EQ(isPseudoLegal(p, m), 0) << describe(m);
        }
    }
    // The same geometry with every other kind must be refused too.
    for (int i = 0; i < nAll; ++i)
        for (int kind = 0; kind < 8; ++kind) {
            const Move m = (all[i] & 0xfff) | Move(kind << 12);
            if (!std::binary_search(sortedAll.begin(), sortedAll.end(), m)) {
                EXPECT_EQ(isPseudoLegal(p, m), 0) << describe(m);
            }
        }
}

}  // namespace

TEST(GenerateProperties, PartialGeneratorsAgreeWithFullListInRandomPlay) {
    const char* starts[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
        "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    };
    std::mt19937 rng(20240611);
    static Position line[128];
    for (const char* fen : starts) {
        for (int game = 0; game < 8; ++game) {
            parseFen(line[0], fen);
            for (int ply = 0; ply < 120; ++ply) {
                const Position& p = line[ply];
                checkGenerators(p, rng);
                if (HasFatalFailure()) return;
                Move moves[MaxMoves];
                const int n = generateAll(p, moves);
                std::vector<Move> legal;
                for (int i = 0; i < n; ++i)
                    if (makeMove(p, line[ply + 1], moves[i]) && !kingAttacked(line[ply + 1], sideToMove(p)))
                        legal.push_back(moves[i]);
                if (legal.empty()) break;
                makeMove(p, line[ply + 1], legal[std::uniform_int_distribution<size_t>(0, legal.size() - 1)(rng)]);
                line[ply + 1].inCheck = kingAttacked(line[ply + 1], sideToMove(line[ply + 1]));
            }
        }
    }
}
