// Constant attack tables of the leapers and lines, and the lookups of the sliders (magic or packed).
#pragma once

#include "board/types.h"

#if defined(ORVEND_PEXT)
#include <immintrin.h>
#endif

// Everything one lookup reads, in one record that a cache line holds whole.
struct alignas(32) MagicEntry {
    const Bitboard* attacks;  // the square's region of sliderAttacks
    Bitboard mask;
    uint64_t multiplier;
    uint32_t shift;  // 64 minus the mask's bit count
};

extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard bishopLines[64];
extern Bitboard rookLines[64];
extern Bitboard queenLines[64];
extern Bitboard between[64][64];
// Squares a piece of colour c and type t on sq attacks when nothing stands between, the lines with sq
// itself as above; types 0 and 7 reach nothing. A leaper's squares are never on a line beyond the
// next square, so between[sq][k] is empty for each of them: one test serves every type.
extern Bitboard pieceReach[2][8][64];
inline constexpr Bitboard startRank[2] = {0x000000000000ff00ULL, 0x00ff000000000000ULL};
inline constexpr Bitboard prePromotionRank[2] = {0x00ff000000000000ULL, 0x000000000000ff00ULL};
extern Bitboard pawnCheckSources[2][64];

extern MagicEntry bishopMagics[64];
extern MagicEntry rookMagics[64];
extern Bitboard bishopMasks[64];
extern Bitboard rookMasks[64];
extern Bitboard sliderAttacks[];

inline Bitboard magicAttacks(const MagicEntry& m, Bitboard occupancy) {
    return m.attacks[((occupancy & m.mask) * m.multiplier) >> m.shift];
}

#if defined(ORVEND_PEXT)
// Where bit extraction and deposit are fast, a slider's attacks are looked up from a table of 16-bit
// entries: the occupancy's mask bits, gathered, index the attacked squares, packed along the square's
// empty-board rays. At 0.2 MB, a quarter of the magic table, it stays in the second-level cache.
struct alignas(32) PackedSliderEntry {
    const uint16_t* attacks;  // the square's region of packedSliderAttacks
    Bitboard mask;            // the occupancy that matters, as for the magics
    Bitboard rays;            // every square the slider could reach on an empty board
};

extern PackedSliderEntry bishopPacked[64];
extern PackedSliderEntry rookPacked[64];

inline Bitboard packedAttacks(const PackedSliderEntry& e, Bitboard occupancy) {
    return _pdep_u64(e.attacks[_pext_u64(occupancy, e.mask)], e.rays);
}

inline Bitboard bishopAttacks(int sq, Bitboard occupancy) { return packedAttacks(bishopPacked[sq], occupancy); }

inline Bitboard rookAttacks(int sq, Bitboard occupancy) { return packedAttacks(rookPacked[sq], occupancy); }
#else
inline Bitboard bishopAttacks(int sq, Bitboard occupancy) { return magicAttacks(bishopMagics[sq], occupancy); }

inline Bitboard rookAttacks(int sq, Bitboard occupancy) { return magicAttacks(rookMagics[sq], occupancy); }
#endif

inline Bitboard queenAttacks(int sq, Bitboard occupancy) {
    return bishopAttacks(sq, occupancy) | rookAttacks(sq, occupancy);
}

// Builds the attack tables; called by initBoard().
void initAttacks();

// Every board table (keys and attacks); must run before any position is parsed. Safe to call twice.
void initBoard();
