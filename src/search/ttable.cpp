// Transposition table storage, sizing, clearing and the replacement rule.
#include "search/ttable.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "board/hugepages.h"

TranspositionTable transpositionTable = {0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr};

uint64_t ttBucketCountFor(int megabytes) {
    if (megabytes <= 0) return 0;
    uint64_t wanted = uint64_t(double(megabytes) * 16384.0 * 0.51);
    uint64_t count = 1;
    while (count < wanted) count <<= 1;
    return count;
}

// A block of a few megabytes or more starts on a 2 MB boundary, so that the kernel can back it with
// huge pages: a probe is a random access, and with small pages nearly every one also misses the TLB.
static uint64_t blockAlignment(uint64_t bytes) { return bytes >= 2 * HugePageBytes ? HugePageBytes : 64; }

// A zeroed block of bytes (a multiple of 64) with every page in memory, aligned as above; null when
// the memory cannot be had. block receives the allocation to free.
static void* allocateMapped(uint64_t bytes, void*& block) {
    block = nullptr;
    const uint64_t alignment = blockAlignment(bytes);
    // Sizes are worked out in 64 bits so that a 32-bit build refuses rather than wraps.
    const uint64_t request = bytes + alignment - 1;
    if (request > uint64_t(SIZE_MAX)) return nullptr;
    block = std::calloc(size_t(request), 1);
    if (!block) return nullptr;
    const uintptr_t aligned = (uintptr_t(block) + uintptr_t(alignment) - 1) & ~uintptr_t(alignment - 1);
    if (alignment == HugePageBytes) adviseHugePages(reinterpret_cast<void*>(aligned), size_t(bytes));
    // Bring every page in now, while the interface waits for "readyok", rather than during the first
    // searches on the engine's clock.
    mapEveryPage(reinterpret_cast<void*>(aligned), size_t(bytes));
    return reinterpret_cast<void*>(aligned);
}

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
    std::free(transpositionTable.tagBlock);
    transpositionTable = {0, 0, 0, nullptr, nullptr, 0, nullptr, nullptr};
}

void ttAlloc(int megabytes) {
    ttRelease();
    uint64_t count = ttBucketCountFor(megabytes);
    if (count == 0) tableTooBig();
    void* block;
    void* buckets = allocateMapped(count * sizeof(TTBucket), block);
    if (!buckets) tableTooBig();
    // The tags only save time: a 32-bit build near its largest table may go without them.
    void* tagBlock;
    void* tags = allocateMapped(count * sizeof(uint32_t), tagBlock);
    transpositionTable.block = block;
    transpositionTable.buckets = static_cast<TTBucket*>(buckets);
    transpositionTable.tagBlock = tagBlock;
    transpositionTable.tags = static_cast<uint32_t*>(tags);
    transpositionTable.bucketCount = count;
    transpositionTable.mask = count - 1;
    transpositionTable.generation = 0;
    transpositionTable.written = 0;
}

void ttClear() {
    if (!transpositionTable.buckets) return;
    // A table nothing was stored in is still zero; skipping it keeps option changes and a new
    // Hash size from touching every page of a large table.
    if (transpositionTable.written) {
        std::memset(transpositionTable.buckets, 0, size_t(transpositionTable.bucketCount * sizeof(TTBucket)));
        if (transpositionTable.tags)
            std::memset(transpositionTable.tags, 0, size_t(transpositionTable.bucketCount * sizeof(uint32_t)));
    }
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
    const uint64_t index = key & transpositionTable.mask;
    TTEntry* slots = transpositionTable.buckets[index].slots;
    // Byte i of the bucket's tag word belongs to slot i, in whatever order the bytes are stored.
    uint8_t* tags = transpositionTable.tags ? reinterpret_cast<uint8_t*>(&transpositionTable.tags[index]) : nullptr;
    const uint8_t gen = uint8_t(transpositionTable.generation);

    for (int i = 0; i < 4; i++) {
        TTEntry& e = slots[i];
        if (e.key == 0 || e.key == key) {
            e.key = key;
            if (tags) tags[i] = uint8_t(ttTag(key));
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
    if (tags) tags[candidate] = uint8_t(ttTag(key));
    e.score = int16_t(score);
    e.move = uint16_t(move);
    e.depth = int16_t(depth);
    e.bound = uint8_t(bound);
    e.generation = gen;
}
