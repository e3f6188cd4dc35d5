// Builds the leaper, line and pawn-check tables and the slider magics at start-up.
#include "board/attacks.h"

#include "board/hugepages.h"
#include "board/position.h"

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard bishopLines[64];
Bitboard rookLines[64];
Bitboard queenLines[64];
Bitboard between[64][64];
Bitboard pieceReach[2][8][64];
Bitboard pawnCheckSources[2][64];

#if defined(ORVEND_PEXT)
PackedSliderEntry bishopPacked[64];
PackedSliderEntry rookPacked[64];
#endif

MagicEntry bishopMagics[64];
MagicEntry rookMagics[64];
Bitboard bishopMasks[64];
Bitboard rookMasks[64];

namespace {

// Each square's region holds exactly as many slots as its mask has subsets (rooks first, then
// bishops): 107,648 entries, 0.8 MB, a third of what fixed-size regions would take, so more of the
// table stays in the caches and in the address-translation buffers.
constexpr int SliderEntries = 102400 + 5248;

#if defined(ORVEND_PEXT)
alignas(64) uint16_t packedSliderAttacks[SliderEntries];  // the same regions, two bytes per entry
#endif

// Rank and file steps of the four diagonal and the four orthogonal rays.
constexpr int BishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
constexpr int RookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int KnightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int KingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};

constexpr uint64_t MagicSeed = 0xa23d25db2e8a8f7cULL;  // picked among many for a short search

// What the search below finds from MagicSeed, kept so that start-up only has to confirm them; the
// search remains for a stored number that would not work.
constexpr uint64_t RookMultipliers[64] = {
    0x1280004004108020ULL, 0x3440004020041000ULL, 0x0600102009408200ULL, 0x8100041000090020ULL,
    0x1200080490602200ULL, 0x2500060900080c00ULL, 0x0400441008008122ULL, 0x210000a14083000aULL,
    0x8022800020804000ULL, 0x0101400040201000ULL, 0x0000802000100080ULL, 0x4062002042001009ULL,
    0x1100800400080080ULL, 0x0480800400020080ULL, 0x0021000a00d40100ULL, 0x00220001005a0084ULL,
    0x0200208008400080ULL, 0x0030104000200040ULL, 0x0040820016420020ULL, 0x1050004008040042ULL,
    0x1002828018000400ULL, 0x1402480110204044ULL, 0x2000040019021088ULL, 0x0200020024008041ULL,
    0x1049014100228008ULL, 0x8080a000c0005008ULL, 0x0000200080100080ULL, 0x0001002100081000ULL,
    0x4140040080080280ULL, 0x0001002900020c00ULL, 0x0110010400481042ULL, 0x4000409200070044ULL,
    0x0000824009800028ULL, 0x211884c010802002ULL, 0x0001002007001144ULL, 0x0000801000800801ULL,
    0x0048008008800400ULL, 0x0810800200800400ULL, 0x4049000441000200ULL, 0x0048150082000044ULL,
    0x8140008000408028ULL, 0x0040200050004000ULL, 0x0810002008808010ULL, 0x0000080010008080ULL,
    0x0004000800818004ULL, 0x3012008490a20008ULL, 0x0000020110040008ULL, 0x1800c08844020021ULL,
    0x2080044002201040ULL, 0x0001084000802500ULL, 0x0000120040208600ULL, 0x0404810805100080ULL,
    0x0410080080040180ULL, 0xa242000410080200ULL, 0x8090620801300400ULL, 0x2000105400a10200ULL,
    0x00208008c1001521ULL, 0x0000108021004202ULL, 0x0001430088200011ULL, 0x0329010510002009ULL,
    0x404e00104820840aULL, 0x0002000401a81022ULL, 0x1000101099160804ULL, 0x0080210020844406ULL
};
constexpr uint64_t BishopMultipliers[64] = {
    0x8124a00c01242100ULL, 0x040421080a019005ULL, 0x0104580200402200ULL, 0x001806004000400cULL,
    0x0805104000800063ULL, 0x0006020221000401ULL, 0x000310a820280100ULL, 0x028202020c821800ULL,
    0x0010882001040730ULL, 0x00000a0208011100ULL, 0x0c301800810201c0ULL, 0x0000042400811000ULL,
    0x0000040420000300ULL, 0x80086b1022100008ULL, 0x5408090308124000ULL, 0x0002842108080480ULL,
    0x10050410a0124400ULL, 0x221000040c084040ULL, 0x1841002800440080ULL, 0x0008008882024002ULL,
    0x2410800400e01930ULL, 0x0040400808080400ULL, 0x04004004220a3000ULL, 0x0002080101010540ULL,
    0x0220080224100400ULL, 0x285010c01a0c0d10ULL, 0x00011000170400a0ULL, 0x4000802008020020ULL,
    0x1800802002020049ULL, 0x0202002002101002ULL, 0x4823041000440c00ULL, 0x0006028008415800ULL,
    0x1104040600202000ULL, 0x8180901000041498ULL, 0x80d4040201010600ULL, 0x0800400822460200ULL,
    0x08c0050200030048ULL, 0x292200a200010040ULL, 0x889a120400021282ULL, 0x0020808d0a020108ULL,
    0x0884040a1800c000ULL, 0x0148424a20045042ULL, 0xc053001088885001ULL, 0xc620804201801800ULL,
    0x2000080100400404ULL, 0x04102310010000a4ULL, 0x0820080283030181ULL, 0x4442068401004680ULL,
    0x0002008420080801ULL, 0x9600840908068220ULL, 0x0401120046220c10ULL, 0x2021260020880200ULL,
    0x0a10001082020488ULL, 0x00822c0830010010ULL, 0x0040c2040400b040ULL, 0x0002020244130244ULL,
    0x0016120082201000ULL, 0x80000085413010a1ULL, 0x0404000100880404ULL, 0x202001000c420200ULL,
    0x2020005040084840ULL, 0x9000006008232840ULL, 0x0000208c10b88100ULL, 0x0d92100400ac0042ULL
};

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

// Finds a multiplier for one square, trying the stored one first, and fills its region of
// sliderAttacks. Returns the region's size.
int findMagic(int sq, const int (*steps)[2], Bitboard mask, uint64_t stored, int base, MagicEntry& entry,
              uint64_t& rng) {
    const int shift = 64 - popCount(mask);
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
    for (bool first = true;; first = false) {
        const uint64_t magic = first ? stored : nextRandom(rng) & nextRandom(rng) & nextRandom(rng);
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
        entry.attacks = sliderAttacks + base;
        entry.mask = mask;
        entry.multiplier = magic;
        entry.shift = uint32_t(shift);
        for (int i = 0; i < count; i++) sliderAttacks[base + int((subsetOccupancy[i] * magic) >> shift)] = subsetAttacks[i];
        return count;
    }
}

#if defined(ORVEND_PEXT)
// Fills one square's region of the packed table: every subset of the mask, at its gathered index.
int fillPacked(int sq, const int (*steps)[2], Bitboard mask, int base, PackedSliderEntry& entry) {
    entry.attacks = packedSliderAttacks + base;
    entry.mask = mask;
    entry.rays = rayAttacks(sq, 0, steps);
    int count = 0;
    Bitboard subset = 0;
    do {
        const Bitboard attacks = rayAttacks(sq, subset, steps);
        packedSliderAttacks[base + int(_pext_u64(subset, mask))] = uint16_t(_pext_u64(attacks, entry.rays));
        count++;
        subset = (subset - mask) & mask;
    } while (subset);
    return count;
}
#endif

bool attacksBuilt = false;
bool boardBuilt = false;

}  // namespace

// Read at random by every slider lookup: 2 MB pages keep its address translations cached. The system
// gives a 2 MB page only to a whole aligned 2 MB of memory, so the table fills whole pages.
constexpr size_t SliderTableBytes =
    (SliderEntries * sizeof(Bitboard) + StaticTableAlignment - 1) / StaticTableAlignment * StaticTableAlignment;
alignas(StaticTableAlignment) Bitboard sliderAttacks[SliderTableBytes / sizeof(Bitboard)];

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

    for (int c = White; c <= Black; c++)
        for (int sq = 0; sq < 64; sq++) {
            pieceReach[c][NoPiece][sq] = 0;
            pieceReach[c][Pawn][sq] = pawnAttacksOf(c, bit(sq));
            pieceReach[c][Knight][sq] = knightAttacks[sq];
            pieceReach[c][Bishop][sq] = bishopLines[sq];
            pieceReach[c][Rook][sq] = rookLines[sq];
            pieceReach[c][Queen][sq] = queenLines[sq];
            pieceReach[c][King][sq] = kingAttacks[sq];
            pieceReach[c][7][sq] = 0;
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
    int base = 0;
    for (int sq = 0; sq < 64; sq++)
        base += findMagic(sq, RookSteps, rookMasks[sq], RookMultipliers[sq], base, rookMagics[sq], rng);
    for (int sq = 0; sq < 64; sq++)
        base += findMagic(sq, BishopSteps, bishopMasks[sq], BishopMultipliers[sq], base, bishopMagics[sq], rng);
#if defined(ORVEND_PEXT)
    base = 0;
    for (int sq = 0; sq < 64; sq++) base += fillPacked(sq, RookSteps, rookMasks[sq], base, rookPacked[sq]);
    for (int sq = 0; sq < 64; sq++) base += fillPacked(sq, BishopSteps, bishopMasks[sq], base, bishopPacked[sq]);
#endif
}

void initBoard() {
    if (boardBuilt) return;
    boardBuilt = true;
    initKeys();
    initAttacks();
}
