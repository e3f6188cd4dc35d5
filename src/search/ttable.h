// Transposition table: four-entry buckets of search results keyed by the position hash.
#pragma once

#include <cstdint>

enum TTBound : int { BoundUpper = 1, BoundLower = 2, BoundExact = 3 };

struct TTEntry {
    uint64_t key;  // 0: empty slot
    int16_t score;  // mate scores held independent of the ply (see scoreToTable)
    uint16_t move;
    int16_t depth;  // half-plies; quiescence entries carry 0 or -2
    uint8_t bound;  // low four bits: TTBound
    uint8_t generation;
};
static_assert(sizeof(TTEntry) == 16, "a bucket must be one 64-byte line");

struct alignas(64) TTBucket {
    TTEntry slots[4];
};
static_assert(sizeof(TTBucket) == 64, "a bucket must be one 64-byte line");

struct TranspositionTable {
    uint64_t bucketCount;  // a power of two
    uint64_t mask;         // bucketCount - 1
    uint32_t generation;   // 0..255
    TTBucket* buckets;     // null while the table is switched off
    void* block;           // the allocation behind buckets
    uint32_t written;      // non-zero once anything was stored since the last zeroing
    // Per bucket, byte i is the tag of slot i's key (0 while empty). Null when their sixteenth of the
    // table's size could not be had: lookups then read every bucket.
    uint32_t* tags;
    void* tagBlock;        // the allocation behind tags
};

extern TranspositionTable transpositionTable;

// Scores beyond this many centipawns are mates and are stored relative to the node.
constexpr int TTMateThreshold = 31799;
// Scores beyond this are never stored.
constexpr int TTStoreLimit = 32500;

// Bucket count for a size in megabytes: the smallest power of two at or above megabytes * 16384 * 0.51.
uint64_t ttBucketCountFor(int megabytes);

// The largest size in megabytes, at most limit, whose table this build can hold: a 32-bit build
// takes at most a quarter of its address space (1 GB, that is sizes up to 2007).
int ttFittingMegabytes(int limit);

// Releases any old table, then allocates and zeroes a new one of the given size, generation 0.
// Writes "Hash table too big" to stderr and exits with status 1 when the memory cannot be had
// (including a byte count beyond the address space of a 32-bit build).
void ttAlloc(int megabytes);

// Releases the table and switches it off.
void ttRelease();

// Zeroes every bucket and resets the generation; nothing when switched off.
void ttClear();

// Advances the generation (mod 256) at the start of a search; nothing when switched off.
void ttNewSearch();

// Stores a result; a no-op when switched off or when |score| > TTStoreLimit.
void ttStore(uint64_t key, int depth, int score, int bound, uint32_t move);

// A key's tag: its top byte, which no bucket index uses.
inline uint32_t ttTag(uint64_t key) { return uint32_t(key >> 56); }

// Whether a byte of a bucket's tag word is the key's tag; when none is, the key is in no slot.
inline bool ttTagMatches(uint32_t tags, uint64_t key) {
    const uint32_t x = tags ^ (ttTag(key) * 0x01010101u);
    return ((x - 0x01010101u) & ~x & 0x80808080u) != 0;  // exactly when a byte of x is zero
}

// First slot of the key's bucket holding the key, or null (always null when switched off).
// Most lookups miss, and the tags, sixteen times smaller than the table, answer those from the
// cache: the bucket's own line is mostly still on its way from memory.
inline const TTEntry* ttLookup(uint64_t key) {
    const TTBucket* b = transpositionTable.buckets;
    if (!b) return nullptr;
    const uint64_t index = key & transpositionTable.mask;
    const uint32_t* tags = transpositionTable.tags;
    if (tags && !ttTagMatches(tags[index], key)) return nullptr;
    const TTEntry* slots = b[index].slots;
    for (int i = 0; i < 4; i++)
        if (slots[i].key == key) return &slots[i];
    return nullptr;
}

// Starts loading the key's bucket and tags into the cache, so that the lookup the child's node makes
// a little later finds them there instead of waiting on memory.
inline void ttPrefetch(uint64_t key) {
    const TTBucket* b = transpositionTable.buckets;
    if (!b) return;
    const uint64_t index = key & transpositionTable.mask;
    __builtin_prefetch(&b[index]);
    if (transpositionTable.tags) __builtin_prefetch(&transpositionTable.tags[index]);
}

// Mate scores go into the table as distance from the node and come out as distance from the root.
inline int scoreToTable(int score, int ply) {
    if (score > TTMateThreshold) return score + ply;
    if (score < -TTMateThreshold) return score - ply;
    return score;
}
inline int scoreFromTable(int score, int ply) {
    if (score > TTMateThreshold) return score - ply;
    if (score < -TTMateThreshold) return score + ply;
    return score;
}
