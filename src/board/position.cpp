// Hash-key tables, material and phase weights, and the from-scratch keys and evaluation sums of a position.
#include "board/position.h"

#include "eval/psqt.h"

// All zero until initKeys runs. Keys combine entries by XOR, so makeMove lifts a piece or sets it
// down with the same operation.
uint64_t pieceKeys[2][7][64];
// The zero entries let makeMove XOR this table for any moved or captured type without testing it.
uint64_t pawnKingKeys[2][7][64];
uint64_t sideKeys[2];
uint64_t enPassantKeys[64];
uint64_t castleKeys[64];

// Chosen so that the material table's 12-bit slots never collide and drawn material is recognisable by sums.
const uint64_t materialWeights[2][7] = {
    {0, 0x959266a48dca47ccULL, 0x71413fd9a034a3c7ULL, 0xd8f63c3ca4d78ba8ULL, 0xd223436cf274773bULL,
     0x8942899c1f94cb9dULL, 0},
    {0, 0x4b23294bfbbfad44ULL, 0xf8112711561565ccULL, 0xf4878684694633a3ULL, 0x874a4612b276e40aULL,
     0x1078d7c9fa595856ULL, 0},
};

// The starting set sums to 96: each side has 2 + 6 + 18 + 22 = 48 from its knights, bishops, rooks
// and queen. A promotion can lift the sum past that.
const int phaseWeights[7] = {0, 0, 1, 3, 9, 22, 0};

namespace {

constexpr uint64_t KeySeed = 0x4f7276656e644b31ULL;

// SplitMix64: the state steps by an odd constant and the mixing is reversible, so no value repeats
// within 2^64 draws.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Zero would make a key entry invisible, so it is skipped.
uint64_t nextKey(uint64_t& state) {
    uint64_t k;
    do k = nextRandom(state);
    while (k == 0);
    return k;
}

// Must match CastleSquares, since castleIndex masks out other squares.
const int castleSquareList[6] = {0, 4, 7, 56, 60, 63};

}  // namespace

void initKeys() {
    uint64_t state = KeySeed;
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t)
            for (int sq = 0; sq < 64; ++sq) pieceKeys[c][t][sq] = t == NoPiece ? 0 : nextKey(state);
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 7; ++t)
            for (int sq = 0; sq < 64; ++sq)
                pawnKingKeys[c][t][sq] = (t == Pawn || t == King) ? nextKey(state) : 0;
    sideKeys[White] = nextKey(state);
    sideKeys[Black] = nextKey(state);
    for (int sq = 0; sq < 64; ++sq) enPassantKeys[sq] = nextKey(state);

    // One key per combination of the four rights; every subset of the castling squares maps to the key
    // of the rights it leaves.
    uint64_t rightsKeys[16];
    for (int r = 0; r < 16; ++r) rightsKeys[r] = nextKey(state);
    // castleIndex gives the 64 subsets 64 different indices, so this fills the whole table.
    for (int subset = 0; subset < 64; ++subset) {
        Bitboard touched = 0;
        for (int i = 0; i < 6; ++i)
            if (subset & (1 << i)) touched |= bit(castleSquareList[i]);
        Position p{};
        p.touchedSquares = touched;
        // Touching e1 alone (index 6) or a1 and h1 (index 56) leaves rights 4 + 8 = 12 either way,
        // hence the same key.
        int rights = (canCastleShort(p, White) ? 1 : 0) | (canCastleLong(p, White) ? 2 : 0) |
                     (canCastleShort(p, Black) ? 4 : 0) | (canCastleLong(p, Black) ? 8 : 0);
        castleKeys[castleIndex(touched)] = rightsKeys[rights];
    }
}

// Must agree with makeMove's step-by-step updates, so a new key term belongs in both.
uint64_t computeKey(const Position& p) {
    uint64_t key = sideKeys[sideToMove(p)];
    for (int c = 0; c < 2; ++c)
        for (int t = Pawn; t <= King; ++t)
            for (Bitboard b = p.pieces[c][t]; b;) key ^= pieceKeys[c][t][popLowest(b)];
    key ^= castleKeys[castleIndex(p.touchedSquares)];
    if (p.enPassant) key ^= enPassantKeys[lowestSquare(p.enPassant)];
    return key;
}

// Side to move, castling and en passant stay out, so positions with the same pawns and kings share
// this key.
uint64_t computePawnKey(const Position& p) {
    uint64_t key = 0;
    for (int c = 0; c < 2; ++c) {
        for (Bitboard b = p.pieces[c][Pawn]; b;) key ^= pawnKingKeys[c][Pawn][popLowest(b)];
        for (Bitboard b = p.pieces[c][King]; b;) key ^= pawnKingKeys[c][King][popLowest(b)];
    }
    return key;
}

// Depends on piece counts, not squares. The sum wraps modulo 2^64, as do makeMove's additions and
// subtractions, so both agree.
uint64_t computeMaterialKey(const Position& p) {
    uint64_t key = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = Pawn; t <= Queen; ++t) key += uint64_t(popCount(p.pieces[c][t])) * materialWeights[c][t];
    return key;
}

// Reads only the per-type piece boards, which must be set first.
void refreshIncremental(Position& p) {
    ScorePair sum = 0;
    int phase = 0;
    for (int c = 0; c < 2; ++c)
        for (int t = Pawn; t <= King; ++t) {
            for (Bitboard b = p.pieces[c][t]; b;) sum = pairAdd(sum, pieceSquareTable[c][t][popLowest(b)]);
            phase += phaseWeights[t] * popCount(p.pieces[c][t]);
        }
    p.psqt = sum;
    p.phase = phase;
}
