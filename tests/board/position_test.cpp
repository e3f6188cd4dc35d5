// Key tables, castling-rights keys and the from-scratch keys and evaluation sums of positions.
#include <gtest/gtest.h>

#include <set>

#include "board/fen.h"
#include "board/position.h"
#include "eval/psqt.h"

namespace {

// The corners and king squares a1, e1, h1, a8, e8 and h8, which decide the castling rights.
const int castleSquares[6] = {0, 4, 7, 56, 60, 63};

// Bit i of the subset stands for castleSquares[i]: subset 6 has bits 1 and 2 set and gives e1 and
// h1.
Bitboard subsetBits(int subset) {
    Bitboard b = 0;
    for (int i = 0; i < 6; ++i)
        if (subset & (1 << i)) b |= bit(castleSquares[i]);
    return b;
}

// Packs the four rights into 0 to 15: 1 and 2 for White's short and long castling, 4 and 8 for
// Black's. A touched king or rook square takes rights away, so with e1 alone touched the result is
// 12.
int rightsOf(Bitboard touched) {
    Position p{};
    p.touchedSquares = touched;
    return (canCastleShort(p, White) ? 1 : 0) | (canCastleLong(p, White) ? 2 : 0) |
           (canCastleShort(p, Black) ? 4 : 0) | (canCastleLong(p, Black) ? 8 : 0);
}

// Does not refresh the evaluation sums, so a test can see what the parser alone leaves in them.
Position parsed(const char* fen) {
    Position p;
    EXPECT_TRUE(parseFen(p, fen)) << fen;
    return p;
}

}  // namespace

TEST(CastleKeys, EverySubsetHasItsOwnIndexAndTheKeyOfItsRights) {
    std::set<int> indices;
    // Zero marks a combination of rights not met yet. That works only because no real key is zero,
    // which is checked after the loop.
    uint64_t keyOfRights[16] = {};
    for (int subset = 0; subset < 64; ++subset) {
        Bitboard touched = subsetBits(subset);
        int index = castleIndex(touched);
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 64);
        indices.insert(index);
        // Squares outside the six corners and king squares must not change the index.
        EXPECT_EQ(index, castleIndex(touched | 0x00ffff0000ffff00ULL | bit(1) | bit(62)));
        int rights = rightsOf(touched);
        // The first subset with these rights supplies the key and later ones must match it.
        // Touching e1 alone or e1 and h1 leaves the same rights, so positions that differ only in
        // that way must hash alike.
        if (keyOfRights[rights] == 0) keyOfRights[rights] = castleKeys[index];
        EXPECT_EQ(keyOfRights[rights], castleKeys[index]) << "subset " << subset;
    }
    EXPECT_EQ(indices.size(), 64u);

    std::set<uint64_t> distinct(keyOfRights, keyOfRights + 16);
    // An unreached combination would have stayed zero, so this together with the next check shows
    // that all 16 occur, each with its own key.
    EXPECT_EQ(distinct.size(), 16u);
    EXPECT_EQ(distinct.count(0), 0u);  // the no-rights key too is non-zero
    EXPECT_EQ(castleKeys[castleIndex(bit(4))], castleKeys[castleIndex(bit(4) | bit(7))]);
}

TEST(KeyTables, FilledWhereUsedAndEmptyElsewhere) {
    std::set<uint64_t> seen;
    for (int c = 0; c < 2; ++c)
        for (int sq = 0; sq < 64; ++sq) {
            // A zero entry changes nothing when it is XORed into a key.
            EXPECT_EQ(pieceKeys[c][NoPiece][sq], 0u);
            for (int t = Pawn; t <= King; ++t) {
                EXPECT_NE(pieceKeys[c][t][sq], 0u);
                seen.insert(pieceKeys[c][t][sq]);
                bool pawnOrKing = t == Pawn || t == King;
                EXPECT_EQ(pawnKingKeys[c][t][sq] != 0, pawnOrKing) << c << " " << t << " " << sq;
            }
        }
    for (int sq = 0; sq < 64; ++sq) seen.insert(enPassantKeys[sq]);
    seen.insert(sideKeys[White]);
    seen.insert(sideKeys[Black]);
    // 768 piece keys, 64 en-passant keys and 2 side keys make 834; a smaller set would mean that
    // two of them are equal.
    EXPECT_EQ(seen.size(), 2u * 6 * 64 + 64 + 2);

    // Rebuilding the tables gives the same keys: hash contents stay valid across runs.
    uint64_t before = pieceKeys[Black][Queen][27] ^ castleKeys[5] ^ sideKeys[Black];
    initKeys();
    EXPECT_EQ(before, pieceKeys[Black][Queen][27] ^ castleKeys[5] ^ sideKeys[Black]);
}

TEST(PositionKeys, InitialPositionFieldsAndSums) {
    Position p = parsed(StartFen);
    EXPECT_EQ(p.plyCount, 0u);
    EXPECT_EQ(p.inCheck, 0u);
    // Each back rank has the byte 0x6e, with the b, c, d, f and g files set. The a, e and h files
    // stay clear, which keeps all four rights.
    EXPECT_EQ(p.touchedSquares, 0x6e0000000000006eULL);
    EXPECT_EQ(p.enPassant, 0u);
    EXPECT_EQ(p.psqt, 0u);
    // Still zero although the board is full: the phase appears only after refreshIncremental
    // below.
    EXPECT_EQ(p.phase, 0);
    EXPECT_EQ(p.key, computeKey(p));
    EXPECT_EQ(p.pawnKey, computePawnKey(p));
    EXPECT_EQ(p.materialKey, computeMaterialKey(p));
    // Kings are left out because they add nothing to the material key; the position with bare
    // kings below has key 0.
    uint64_t material = 0;
    for (int c = 0; c < 2; ++c)
        material += 8 * materialWeights[c][Pawn] + 2 * materialWeights[c][Knight] + 2 * materialWeights[c][Bishop] +
                    2 * materialWeights[c][Rook] + materialWeights[c][Queen];
    EXPECT_EQ(p.materialKey, material);

    refreshIncremental(p);
    EXPECT_EQ(p.phase, 96);
    EXPECT_EQ(p.psqt, 0u);  // a symmetric position sums to zero
}

TEST(PositionKeys, EachFieldOfTheKeyCounts) {
    Position base = parsed("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1");
    Position otherSide = parsed("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R b KQkq - 0 1");
    Position fewerRights = parsed("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w Kkq - 0 1");
    Position noRights = parsed("r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w - - 0 1");
    // Only the side to move differs, so the keys differ by both side keys and nothing else.
    EXPECT_EQ(otherSide.key, base.key ^ sideKeys[White] ^ sideKeys[Black]);
    EXPECT_NE(fewerRights.key, base.key);
    EXPECT_NE(noRights.key, fewerRights.key);
    EXPECT_EQ(fewerRights.pawnKey, base.pawnKey);
    // XOR cancels the equal piece and side terms, leaving just the two castling keys.
    EXPECT_EQ(noRights.key ^ base.key,
              castleKeys[castleIndex(noRights.touchedSquares)] ^ castleKeys[castleIndex(base.touchedSquares)]);

    Position kings = parsed("8/8/4k3/8/8/3K4/8/8 w - - 0 1");
    EXPECT_EQ(kings.materialKey, 0u);
    EXPECT_EQ(kings.pawnKey, pawnKingKeys[White][King][19] ^ pawnKingKeys[Black][King][44]);
    // Only pawns and kings enter the pawn key.
    Position withKnight = parsed("8/8/4k3/8/8/3K4/8/6N1 w - - 0 1");
    EXPECT_EQ(withKnight.pawnKey, kings.pawnKey);
    EXPECT_EQ(withKnight.materialKey, materialWeights[White][Knight]);
}

TEST(PositionKeys, RefreshIncrementalSumsEveryPiece) {
    Position p = parsed("4k3/8/8/8/8/8/3P4/4K1N1 w - - 0 1");
    refreshIncremental(p);
    // The knight alone counts; the pawn and both kings add no phase.
    EXPECT_EQ(p.phase, 1);
    // The black king's entry is added like the white ones, so any difference in sign between the
    // colours must already be in the table.
    ScorePair expected = pairAdd(pairAdd(pieceSquareTable[White][Pawn][11], pieceSquareTable[White][King][4]),
                                 pairAdd(pieceSquareTable[White][Knight][6], pieceSquareTable[Black][King][60]));
    EXPECT_EQ(p.psqt, expected);
}
