// Piece values, the piece-square table (material plus placement) and the phase-scaled piece values.
#include "eval/psqt.h"

// Packed opening and endgame material, in tenths of the unit used by phasePieceValues. The king's
// entry is zero, so it has no material value here.
const ScorePair pieceValues[7] = {
    0, makePair(800, 1050), makePair(3500, 3900), makePair(3600, 4000), makePair(5000, 6200),
    makePair(9800, 11800), makePair(0, 0),
};

// Indexed by colour, piece type and square. Black's entries are negated, so adding up the entries
// of all pieces on the board gives White minus Black.
ScorePair pieceSquareTable[2][8][64];
// First index is the phase, from 0 (pure endgame) to 96 (pure opening).
int phasePieceValues[97][7];

namespace {

struct Cell {
    int opening;
    int endgame;
};

// Base placement tables from White's view, rank 8 in the first row; scaled by a per-type weight pair.
const Cell knightBase[64] = {
    {-55, -40}, {-3, -3},   {-1, -1},   {0, 0},   {0, 0},   {-1, -1},   {-3, -3},   {-55, -40},
    {-5, -5},   {-1, -1},   {2, 2},     {3, 3},   {3, 3},   {2, 2},     {-1, -1},   {-5, -5},
    {-4, -4},   {0, 0},     {3, 3},     {5, 5},   {5, 5},   {3, 3},     {0, 0},     {-4, -4},
    {-4, -4},   {0, 0},     {3, 3},     {5, 5},   {5, 5},   {3, 3},     {0, 0},     {-4, -4},
    {-5, -5},   {-1, -1},   {2, 2},     {3, 3},   {3, 3},   {2, 2},     {-1, -1},   {-5, -5},
    {-7, -7},   {-3, -3},   {-1, -1},   {0, 0},   {0, 0},   {-1, -1},   {-3, -3},   {-7, -7},
    {-10, -10}, {-7, -7},   {-5, -5},   {-4, -4}, {-4, -4}, {-5, -5},   {-7, -7},   {-10, -10},
    {-15, -15}, {-12, -12}, {-10, -10}, {-9, -9}, {-9, -9}, {-10, -10}, {-12, -12}, {-15, -15},
};

// The endgame column is roughly a third of the opening one; as both lanes share the weight 14,
// placement counts about a third as much in the endgame.
const Cell bishopBase[64] = {
    {-4, -1}, {-5, -2}, {-5, -2}, {-4, -1}, {-4, -1}, {-5, -2}, {-5, -2}, {-4, -1},
    {-6, -2}, {3, 1},   {5, 2},   {2, 1},   {2, 1},   {5, 2},   {3, 1},   {-6, -2},
    {-7, -2}, {4, 1},   {6, 2},   {5, 2},   {5, 2},   {6, 2},   {4, 1},   {-7, -2},
    {-7, -2}, {0, 0},   {4, 1},   {9, 3},   {9, 3},   {4, 1},   {0, 0},   {-7, -2},
    {-6, -2}, {1, 0},   {5, 2},   {10, 3},  {10, 3},  {5, 2},   {1, 0},   {-6, -2},
    {-6, -2}, {3, 1},   {5, 2},   {4, 1},   {4, 1},   {5, 2},   {3, 1},   {-6, -2},
    {-5, -2}, {2, 1},   {2, 1},   {-1, 0},  {-1, 0},  {2, 1},   {2, 1},   {-5, -2},
    {-3, -1}, {-6, -2}, {-8, -3}, {-9, -3}, {-9, -3}, {-8, -3}, {-6, -2}, {-3, -1},
};

// The opening lane mainly rewards central files, the endgame lane only the rank, highest on the
// sixth and seventh.
const Cell rookBase[64] = {
    {-3, 0}, {0, 0},  {3, 0}, {6, 0}, {6, 0}, {3, 0}, {0, 0},  {-3, 0},
    {-3, 2}, {0, 2},  {3, 2}, {6, 2}, {6, 2}, {3, 2}, {0, 2},  {-3, 2},
    {-3, 2}, {0, 2},  {3, 2}, {6, 2}, {6, 2}, {3, 2}, {0, 2},  {-3, 2},
    {-4, 1}, {-1, 1}, {2, 1}, {5, 1}, {5, 1}, {2, 1}, {-1, 1}, {-4, 1},
    {-4, 0}, {-1, 0}, {2, 0}, {5, 0}, {5, 0}, {2, 0}, {-1, 0}, {-4, 0},
    {-4, 0}, {-1, 0}, {2, 0}, {5, 0}, {5, 0}, {2, 0}, {-1, 0}, {-4, 0},
    {-4, 0}, {-1, 0}, {2, 0}, {5, 0}, {5, 0}, {2, 0}, {-1, 0}, {-4, 0},
    {-4, 0}, {-1, 0}, {2, 0}, {5, 0}, {5, 0}, {2, 0}, {-1, 0}, {-4, 0},
};

const Cell queenBase[64] = {
    {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6},
    {-6, -6}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {-6, -6},
    {-6, -6}, {0, 0},   {5, 5},   {5, 5},   {5, 5},   {5, 5},   {0, 0},   {-6, -6},
    {-6, -6}, {0, 0},   {5, 5},   {9, 9},   {9, 9},   {5, 5},   {0, 0},   {-6, -6},
    {-6, -6}, {0, 0},   {5, 5},   {9, 9},   {9, 9},   {5, 5},   {0, 0},   {-6, -6},
    {-6, -6}, {0, 0},   {5, 5},   {5, 5},   {5, 5},   {5, 5},   {0, 0},   {-6, -6},
    {-6, -6}, {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {0, 0},   {-6, -6},
    {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6}, {-6, -6},
};

// The opening lane peaks at 0 on b1 and g1, the endgame lane at 0 on d5 and e5; every other value
// is a penalty.
const Cell kingBase[64] = {
    {-71, -72}, {-65, -52}, {-87, -40}, {-99, -36}, {-99, -36}, {-87, -40}, {-65, -52}, {-71, -72},
    {-63, -52}, {-57, -32}, {-80, -20}, {-93, -16}, {-93, -16}, {-80, -20}, {-57, -32}, {-63, -52},
    {-56, -40}, {-50, -20}, {-74, -8},  {-88, -4},  {-88, -4},  {-74, -8},  {-50, -20}, {-56, -40},
    {-48, -36}, {-42, -16}, {-67, -4},  {-82, 0},   {-82, 0},   {-67, -4},  {-42, -16}, {-48, -36},
    {-39, -40}, {-33, -20}, {-59, -8},  {-75, -4},  {-75, -4},  {-59, -8},  {-33, -20}, {-39, -40},
    {-30, -52}, {-24, -32}, {-51, -20}, {-68, -16}, {-68, -16}, {-51, -20}, {-24, -32}, {-30, -52},
    {-12, -72}, {-6, -52},  {-35, -40}, {-54, -36}, {-54, -36}, {-35, -40}, {-6, -52},  {-12, -72},
    {-6, -100}, {0, -80},   {-30, -68}, {-50, -64}, {-50, -64}, {-30, -68}, {0, -80},   {-6, -100},
};

// Indexed by PieceType; the pawn row is built from its own formula.
const Cell* const baseTables[7] = {nullptr, nullptr, knightBase, bishopBase, rookBase, queenBase, kingBase};
const Cell placementWeights[7] = {{0, 0}, {0, 0}, {30, 12}, {14, 14}, {16, 12}, {14, 14}, {9, 12}};

const int pawnFileOpening[8] = {-12, -2, 4, 10, 10, 4, -2, -12};
const int pawnFileEndgame[8] = {3, 1, -1, -3, -3, -1, 1, 3};
// Indexed by rank from 0; the first and last entries are never read, because the pawn loop skips
// those ranks.
const int pawnRankShape[8] = {0, -1, 0, 2, 4, 6, 6, 0};
const int pawnCentreFactor[8] = {-5, 0, 5, 10, 10, 5, 0, -5};

// Values for the phase-scaled table: the bishop carries half the bishop-pair bonus.
const Cell phaseMaterial[7] = {{0, 0}, {800, 1050}, {3500, 3900}, {3750, 4250}, {5000, 6200}, {9800, 11800}, {0, 0}};

void setWhiteAndMirror(int type, int sq, ScorePair white) {
    pieceSquareTable[White][type][sq] = white;
    // Flipping the rank bits keeps the file, so White's e4 (28) becomes Black's e5 (36).
    pieceSquareTable[Black][type][sq ^ 56] = pairSub(0, white);
}

}  // namespace

ScorePair pairMul(ScorePair a, ScorePair b) {
    // The lanes are unpacked first, since each needs its own product.
    return makePair(pairOpening(a) * pairOpening(b), pairEndgame(a) * pairEndgame(b));
}

void initPieceSquareTables() {
    // Needed on a rebuild: pawn entries on the first and last ranks are not overwritten below, so
    // material would pile up on them.
    for (int c = 0; c < 2; ++c)
        for (int t = 0; t < 8; ++t)
            for (int sq = 0; sq < 64; ++sq) pieceSquareTable[c][t][sq] = 0;

    for (int sq = 0; sq < 64; ++sq) {
        int f = fileOf(sq), r = rankOf(sq);
        if (r < 1 || r > 6) continue;
        // The product makes advancing worth more in the centre: a shape step brings 20 on the d
        // and e files but 5 on the a file. For e4 the opening is 10 * (10 + 2) + 10 * 2 = 140 and
        // the endgame 10 * (2 - 3) = -10.
        int opening = 10 * (pawnFileOpening[f] + pawnRankShape[r]) + pawnCentreFactor[f] * pawnRankShape[r];
        int endgame = 10 * (pawnRankShape[r] + pawnFileEndgame[f]);
        setWhiteAndMirror(Pawn, sq, makePair(opening, endgame));
    }

    for (int t = Knight; t <= King; ++t) {
        ScorePair weight = makePair(placementWeights[t].opening, placementWeights[t].endgame);
        for (int sq = 0; sq < 64; ++sq) {
            const Cell& cell = baseTables[t][sq ^ 56];  // the tables list rank 8 first
            // A knight on a1 reads cell 56, {-15, -15}, and with weights {30, 12} gets -450 and
            // -180.
            setWhiteAndMirror(t, sq, pairMul(weight, makePair(cell.opening, cell.endgame)));
        }
    }

    // Material must follow placement, because setWhiteAndMirror overwrites entries. The king is
    // left out and keeps placement alone.
    for (int t = Pawn; t <= Queen; ++t)
        for (int sq = 0; sq < 64; ++sq) {
            pieceSquareTable[White][t][sq] = pairAdd(pieceSquareTable[White][t][sq], pieceValues[t]);
            pieceSquareTable[Black][t][sq] = pairSub(pieceSquareTable[Black][t][sq], pieceValues[t]);
        }

    // Dividing by 960 averages over the 96 phase steps and drops the tenths, truncating: a bishop
    // is 425 at phase 0, 400 at 48 and 375 at 96.
    for (int k = 0; k <= 96; ++k) {
        for (int t = Pawn; t <= Queen; ++t)
            phasePieceValues[k][t] = ((96 - k) * phaseMaterial[t].endgame + k * phaseMaterial[t].opening) / 960;
        phasePieceValues[k][NoPiece] = 0;
        // A fixed value at every phase, far above the queen's maximum of 1180, in place of the
        // zero in phaseMaterial.
        phasePieceValues[k][King] = 10000;
    }
}
