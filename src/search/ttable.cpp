// Transposition table storage, sizing, clearing and the replacement rule.
#include "search/ttable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/hugepages.h"

TranspositionTable transpositionTable = {0, 0, 0, nullptr, nullptr, 0};

uint64_t ttBucketCountFor(int megabytes) {
    if (megabytes <= 0) return 0;
    uint64_t wanted = uint64_t(double(megabytes) * 16384.0 * 0.51);
    uint64_t count = 1;
    while (count < wanted) count <<= 1;
    return count;
}

// A table of a few megabytes or more starts on a 2 MB boundary, so that the kernel can back it with
// huge pages: a probe is a random access, and with small pages nearly every one also misses the TLB.
static uint64_t tableAlignment(uint64_t count) {
    return count * sizeof(TTBucket) >= 2 * HugePageBytes ? HugePageBytes : 64;
}

// Bytes to request for a table of count buckets: room to align the first bucket.
static uint64_t blockBytes(uint64_t count) { return count * sizeof(TTBucket) + tableAlignment(count) - 1; }

int ttFittingMegabytes(int limit) {
    // Program, libraries and stack are spread over a 32-bit address space, so one block of half of
    // it is rarely to be had; a quarter is. On a 64-bit build this bound is far beyond any limit.
    const uint64_t largestTable = uint64_t(SIZE_MAX / 4) + 1;
    int megabytes = limit;
    while (megabytes > 0 && ttBucketCountFor(megabytes) * sizeof(TTBucket) > largestTable) megabytes--;
    return megabytes;
}

static void tableTooBig() {
    std::fputs("Hash table too big\n", stderr);
    std::exit(1);
}

void ttRelease() {
    std::free(transpositionTable.block);
    transpositionTable = {0, 0, 0, nullptr, nullptr, 0};
}

void ttAlloc(int megabytes) {
    ttRelease();
    uint64_t count = ttBucketCountFor(megabytes);
    if (count == 0) tableTooBig();
    // Sizes are worked out in 64 bits so that a 32-bit build refuses rather than wraps.
    uint64_t bytes = blockBytes(count);
    if (bytes > uint64_t(SIZE_MAX)) tableTooBig();
    void* block = std::calloc(size_t(bytes), 1);
    if (!block) tableTooBig();
    const uintptr_t alignment = uintptr_t(tableAlignment(count));
    uintptr_t aligned = (uintptr_t(block) + alignment - 1) & ~(alignment - 1);
    if (alignment == HugePageBytes) adviseHugePages(reinterpret_cast<void*>(aligned), size_t(count * sizeof(TTBucket)));
    // Bring every page in now, while the interface waits for "readyok", rather than during the first
    // searches on the engine's clock.
    mapEveryPage(reinterpret_cast<void*>(aligned), size_t(count * sizeof(TTBucket)));
    transpositionTable.block = block;
    transpositionTable.buckets = reinterpret_cast<TTBucket*>(aligned);
    transpositionTable.bucketCount = count;
    transpositionTable.mask = count - 1;
    transpositionTable.generation = 0;
    transpositionTable.written = 0;
}

void ttClear() {
    if (!transpositionTable.buckets) return;
    // A table nothing was stored in is still zero; skipping it keeps option changes and a new
    // Hash size from touching every page of a large table.
    if (transpositionTable.written)
        std::memset(transpositionTable.buckets, 0, size_t(transpositionTable.bucketCount * sizeof(TTBucket)));
    transpositionTable.written = 0;
    transpositionTable.generation = 0;
}

void ttNewSearch() {
    if (!transpositionTable.buckets) return;
    transpositionTable.generation = (transpositionTable.generation + 1) & 255;
}

void ttStore(uint64_t key, int depth, int score, int bound, uint32_t move) {
    if (!transpositionTable.buckets) return;
    if (score > TTStoreLimit || score < -TTStoreLimit) return;
    transpositionTable.written = 1;
    TTEntry* slots = transpositionTable.buckets[key & transpositionTable.mask].slots;
    const uint8_t gen = uint8_t(transpositionTable.generation);

    for (int i = 0; i < 4; i++) {
        TTEntry& e = slots[i];
        if (e.key == 0 || e.key == key) {
            e.key = key;
            e.score = int16_t(score);
            e.depth = int16_t(depth);
            e.bound = uint8_t(bound);
            e.generation = gen;
            if (move) e.move = uint16_t(move);  // a result without a move keeps the known one
            return;
        }
    }

    // Stale slots go before current ones, shallow before deep; ties keep the earlier slot.
    int candidate = 0;
    for (int i = 1; i < 4; i++) {
        int c = slots[candidate].generation == gen;
        int s = slots[i].generation == gen;
        int shallower = slots[i].depth < slots[candidate].depth;
        if (2 * c - 2 * s + shallower > 0) candidate = i;
    }
    TTEntry& e = slots[candidate];
    e.key = key;
    e.score = int16_t(score);
    e.move = uint16_t(move);
    e.depth = int16_t(depth);
    e.bound = uint8_t(bound);
    e.generation = gen;
}
