// Builds the leaper, line and pawn-check tables and finds the slider magics at start-up.
#include "board/attacks.h"

#include "board/hugepages.h"
#include "board/position.h"

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard bishopLines[64];
Bitboard rookLines[64];
Bitboard queenLines[64];
Bitboard between[64][64];
const Bitboard startRank[2] = {0x000000000000ff00ULL, 0x00ff000000000000ULL};
const Bitboard prePromotionRank[2] = {0x00ff000000000000ULL, 0x000000000000ff00ULL};
Bitboard pawnCheckSources[2][64];

MagicEntry bishopMagics[64];
MagicEntry rookMagics[64];
Bitboard bishopMasks[64];
Bitboard rookMasks[64];

namespace {

constexpr int BishopShift = 55;
constexpr int RookShift = 52;
constexpr int BishopRegion = 1 << (64 - BishopShift);
constexpr int RookRegion = 1 << (64 - RookShift);
constexpr int RookBase = 0;
constexpr int BishopBase = 64 * RookRegion;
constexpr int SliderEntries = 64 * RookRegion + 64 * BishopRegion;

// Rank and file steps of the four diagonal and the four orthogonal rays.
constexpr int BishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int RookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr uint64_t MagicSeed = 0xa23d25db2e8a8f7cULL;  // picked among many for a short search

bool onBoard(int rank, int file) { return rank >= 0 && rank < 8 && file >= 0 && file < 8; }

Bitboard leaperSet(int sq, const int (*steps)[2], int count) {
    Bitboard set = 0;
    for (int i = 0; i < count; i++) {
        int r = rankOf(sq) + steps[i][0], f = fileOf(sq) + steps[i][1];
        if (onBoard(r, f)) set |= bit(r * 8 + f);
    }
    return set;
}

// Slow ray walk: every square up to and including the first occupied one.
Bitboard rayAttacks(int sq, Bitboard occupancy, const int (*steps)[2]) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        int r = rankOf(sq) + steps[d][0], f = fileOf(sq) + steps[d][1];
        while (onBoard(r, f)) {
            set |= bit(r * 8 + f);
            if (occupancy & bit(r * 8 + f)) break;
            r += steps[d][0];
            f += steps[d][1];
        }
    }
    return set;
}

// The ray squares whose occupancy matters: the last square before each edge never blocks anything.
Bitboard relevantMask(int sq, const int (*steps)[2]) {
    Bitboard set = 0;
    for (int d = 0; d < 4; d++) {
        int r = rankOf(sq) + steps[d][0], f = fileOf(sq) + steps[d][1];
        while (onBoard(r + steps[d][0], f + steps[d][1])) {
            set |= bit(r * 8 + f);
            r += steps[d][0];
            f += steps[d][1];
        }
    }
    return set;
}

// xorshift64*: cheap enough that drawing candidates costs little next to testing them.
uint64_t nextRandom(uint64_t& state) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return state * 0x2545f4914f6cdd1dULL;
}

// Scratch space of the magic search; stamps avoid clearing the trial table for every candidate.
Bitboard subsetOccupancy[4096];
Bitboard subsetAttacks[4096];
Bitboard trialSlot[4096];
uint32_t trialStamp[4096];
uint32_t currentStamp = 0;

// Finds a multiplier for one square and fills its region of sliderAttacks.
void findMagic(int sq, const int (*steps)[2], Bitboard mask, int shift, int base, MagicEntry& entry,
               uint64_t& rng) {
    int count = 0;
    Bitboard subset = 0;
    do {
        subsetOccupancy[count] = subset;
        subsetAttacks[count] = rayAttacks(sq, subset, steps);
        count++;
        subset = (subset - mask) & mask;
    } while (subset);

    // In a shuffled order a bad multiplier shows a conflict after a few dozen subsets.
    for (int i = count - 1; i > 0; i--) {
        int j = int((uint64_t(uint32_t(nextRandom(rng) >> 32)) * uint32_t(i + 1)) >> 32);
        Bitboard o = subsetOccupancy[i], a = subsetAttacks[i];
        subsetOccupancy[i] = subsetOccupancy[j];
        subsetAttacks[i] = subsetAttacks[j];
        subsetOccupancy[j] = o;
        subsetAttacks[j] = a;
    }

    const int wantedBits = popCount(mask) - 3;
    for (;;) {
        uint64_t magic = nextRandom(rng) & nextRandom(rng) & nextRandom(rng);
        // A multiplier that carries the mask into few index bits almost never works.
        if (popCount((mask * magic) >> shift) < wantedBits) continue;
        currentStamp++;
        bool works = true;
        for (int i = 0; i < count && works; i++) {
            int index = int((subsetOccupancy[i] * magic) >> shift);
            if (trialStamp[index] != currentStamp) {
                trialStamp[index] = currentStamp;
                trialSlot[index] = subsetAttacks[i];
            } else if (trialSlot[index] != subsetAttacks[i]) {
                works = false;
            }
        }
        if (!works) continue;
        entry.multiplier = magic;
        entry.offset = base;
        for (int i = 0; i < count; i++) sliderAttacks[base + int((subsetOccupancy[i] * magic) >> shift)] = subsetAttacks[i];
        return;
    }
}

bool attacksBuilt = false;
bool boardBuilt = false;

}  // namespace

// Non-overlapping regions: 4096 slots per rook square, then 512 per bishop square. Read at random by
// every slider lookup: 2 MB pages keep its address translations cached.
alignas(HugePageBytes) Bitboard sliderAttacks[SliderEntries];

void initAttacks() {
    if (attacksBuilt) return;
    attacksBuilt = true;
    adviseHugePages(sliderAttacks, sizeof(sliderAttacks));  // before the build below touches its pages

    for (int sq = 0; sq < 64; sq++) {
        knightAttacks[sq] = leaperSet(sq, KnightSteps, 8);
        kingAttacks[sq] = leaperSet(sq, KingSteps, 8);
        bishopLines[sq] = rayAttacks(sq, 0, BishopSteps) | bit(sq);
        rookLines[sq] = rayAttacks(sq, 0, RookSteps) | bit(sq);
        queenLines[sq] = bishopLines[sq] | rookLines[sq];
        bishopMasks[sq] = relevantMask(sq, BishopSteps);
        rookMasks[sq] = relevantMask(sq, RookSteps);
    }

    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            between[a][b] = 0;
            if (a == b || !(queenLines[a] & bit(b))) continue;
            int dr = (rankOf(b) > rankOf(a)) - (rankOf(b) < rankOf(a));
            int df = (fileOf(b) > fileOf(a)) - (fileOf(b) < fileOf(a));
            for (int s = a + dr * 8 + df; s != b; s += dr * 8 + df) between[a][b] |= bit(s);
        }
    }

    // A pawn of the other colour checks from the squares the king would attack as a pawn itself;
    // it reaches them by a single push from one square behind, or a double push from its start rank.
    for (int king = White; king <= Black; king++) {
        for (int sq = 0; sq < 64; sq++) {
            Bitboard checkSquares = pawnAttacksOf(king, bit(sq));
            if (king == Black)
                pawnCheckSources[king][sq] = (checkSquares >> 8) | ((checkSquares >> 16) & startRank[White]);
            else
                pawnCheckSources[king][sq] = (checkSquares << 8) | ((checkSquares << 16) & startRank[Black]);
        }
    }

    uint64_t rng = MagicSeed;
    for (int sq = 0; sq < 64; sq++) {
        findMagic(sq, RookSteps, rookMasks[sq], RookShift, RookBase + sq * RookRegion, rookMagics[sq], rng);
        findMagic(sq, BishopSteps, bishopMasks[sq], BishopShift, BishopBase + sq * BishopRegion, bishopMagics[sq],
                  rng);
    }
}

void initBoard() {
    if (boardBuilt) return;
    boardBuilt = true;
    initKeys();
    initAttacks();
}
