// Transposition table: sizing, store and lookup, replacement by generation and depth, mate scores.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__unix__)
#include <sys/resource.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>

#include <vector>
#endif

#include "search/ttable.h"

namespace {

// Exercises the transposition table through its free functions and the one global
// transpositionTable they share. The fixture gives its tests an empty 1 MB table and releases it
// afterwards; tests that need other sizes, no table or plain arithmetic do without the fixture.
// Replacement tests crowd a single bucket: keyInBucket makes keys that share it, and slotOf tells
// which slot a key landed in. ttNewSearch advances the generation, so where it stands between the
// stores decides which entries are stale and which slot the newcomer must take.
class TTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ttAlloc(1);
        ttClear();
    }
    void TearDown() override { ttRelease(); }

    // The k-th distinct key that falls into the given bucket.
    static uint64_t keyInBucket(uint64_t bucket, uint64_t k) { return bucket + (k << 20) + (k << 40); }

    // Gives the index of the key's entry within its bucket, or -1 when the lookup misses. The
    // subtraction is valid because key & mask selects the bucket that the entry lies in.
    static int slotOf(uint64_t key) {
        const TTEntry* e = ttLookup(key);
        if (!e) return -1;
        return int(e - transpositionTable.buckets[key & transpositionTable.mask].slots);
    }
};

TEST(TTableSizing, BucketCountIsPowerOfTwoAboveHalfTheRequest) {
    const struct {
        int megabytes;
        uint64_t buckets;
    } cases[] = {
        {1, 16384}, {2, 32768}, {64, 1048576}, {100, 1048576}, {127, 2097152}, {4096, 67108864},
    };
    // At 16384 buckets per megabyte, 100 MB would come to 1638400 and drops to 1048576, while 127
    // MB would come to 2080768 and goes up to 2097152. So the count is not simply rounded down.
    for (const auto& c : cases) EXPECT_EQ(ttBucketCountFor(c.megabytes), c.buckets) << c.megabytes << " MB";
}

TEST_F(TTableTest, AllocGivesAnEmptyTableOfTheComputedSize) {
    EXPECT_EQ(transpositionTable.bucketCount, 16384u);
    EXPECT_EQ(transpositionTable.mask, 16383u);
    EXPECT_EQ(transpositionTable.generation, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transpositionTable.buckets) % 64, 0u);
    EXPECT_EQ(ttLookup(0x123456789abcdefULL), nullptr);
}

#if defined(__linux__)
// The first search must not spend the engine's clock on mapping the table's pages: they are all in
// memory once the allocation returns, also when a large table's pages are shared out among threads.
TEST(TTableAlloc, EveryPageIsInMemoryBeforeTheFirstSearch) {
    for (int megabytes : {64, 200}) {
        ttAlloc(megabytes);
        ASSERT_NE(transpositionTable.tags, nullptr);
        const uintptr_t pageBytes = uintptr_t(sysconf(_SC_PAGESIZE));
        const struct {
            const void* begin;
            const void* end;
            const char* name;
        } blocks[] = {
            {transpositionTable.buckets, transpositionTable.buckets + transpositionTable.bucketCount, "buckets"},
            {transpositionTable.tags, transpositionTable.tags + transpositionTable.bucketCount, "tags"},
        };
        for (const auto& b : blocks) {
            const uintptr_t start = reinterpret_cast<uintptr_t>(b.begin) & ~(pageBytes - 1);
            const uintptr_t end = reinterpret_cast<uintptr_t>(b.end);
            std::vector<unsigned char> resident((end - start + pageBytes - 1) / pageBytes);
            ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0);
            size_t missing = 0;
            for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
            EXPECT_EQ(missing, 0u) << "of " << resident.size() << " pages of the " << b.name << ", " << megabytes
                                   << " MB";
        }
        ttRelease();
    }
}
#endif

TEST_F(TTableTest, StoreThenLookupReturnsAllFields) {
    // Moves to generation 1, so the check on the entry's generation below cannot pass on a field
    // left at zero.
    ttNewSearch();
    const uint64_t key = 0xfedcba9876543210ULL;
    ttStore(key, 14, -217, BoundLower, 0x1234);
    const TTEntry* e = ttLookup(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->key, key);
    EXPECT_EQ(e->score, -217);
    EXPECT_EQ(e->depth, 14);
    EXPECT_EQ(e->bound, BoundLower);
    EXPECT_EQ(e->move, 0x1234);
    EXPECT_EQ(e->generation, 1);
    // Flipping the lowest bit sends the key to the neighbouring bucket, which is still empty.
    EXPECT_EQ(ttLookup(key ^ 1), nullptr);
}

TEST_F(TTableTest, ScoresBeyondTheStoreLimitAreRefused) {
    const struct {
        int score;
        bool stored;
    } cases[] = {{32501, false}, {-32501, false}, {32500, true}, {-32500, true}};
    // Each case gets its own key, so a refused score cannot be mistaken for an entry stored by an
    // earlier case.
    uint64_t k = 1;
    for (const auto& c : cases) {
        const uint64_t key = keyInBucket(7, k++);
        ttStore(key, 4, c.score, BoundExact, 0x55);
        EXPECT_EQ(ttLookup(key) != nullptr, c.stored) << c.score;
    }
}

TEST_F(TTableTest, SameKeyWithoutMoveKeepsTheKnownMoveButTakesTheRest) {
    const uint64_t key = keyInBucket(3, 1);
    ttStore(key, 10, 50, BoundLower, 0x0abc);
    ttNewSearch();
    // The later store is shallower and has move 0, meaning none. Depth 2 still replaces depth 10,
    // and the score, bound and generation follow; only the move 0x0abc stays.
    ttStore(key, 2, -30, BoundUpper, 0);
    const TTEntry* e = ttLookup(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->move, 0x0abc);
    EXPECT_EQ(e->depth, 2);
    EXPECT_EQ(e->score, -30);
    EXPECT_EQ(e->bound, BoundUpper);
    EXPECT_EQ(e->generation, 1);
    ttStore(key, 2, -30, BoundUpper, 0x0def);
    EXPECT_EQ(ttLookup(key)->move, 0x0def);
}

TEST_F(TTableTest, FullBucketOfCurrentEntriesReplacesTheFirstShallowest) {
    const int depths[4] = {10, 4, 4, 8};
    for (int i = 0; i < 4; i++) ttStore(keyInBucket(9, i + 1), depths[i], i, BoundExact, 0x100 + i);
    for (int i = 0; i < 4; i++) ASSERT_EQ(slotOf(keyInBucket(9, i + 1)), i);

    const uint64_t newcomer = keyInBucket(9, 5);
    // The newcomer has depth 1, less than every entry in the bucket, and is stored all the same.
    // Slots 1 and 2 tie at depth 4, and the lower index gives way.
    ttStore(newcomer, 1, 77, BoundUpper, 0);
    EXPECT_EQ(slotOf(newcomer), 1);
    EXPECT_EQ(ttLookup(keyInBucket(9, 2)), nullptr);
    // A replaced slot is overwritten whole, its old move included.
    EXPECT_EQ(ttLookup(newcomer)->move, 0);
    EXPECT_EQ(ttLookup(newcomer)->depth, 1);
}

TEST_F(TTableTest, StaleEntriesGoBeforeCurrentOnesThenShallowBeforeDeep) {
    const int depths[4] = {2, 20, 2, 6};
    for (int i = 0; i < 4; i++) ttStore(keyInBucket(11, i + 1), depths[i], 0, BoundExact, 1);
    ttNewSearch();
    // Slots 0 and 2 are refreshed in the new search; 1 and 3 stay stale.
    ttStore(keyInBucket(11, 1), 2, 0, BoundExact, 1);
    ttStore(keyInBucket(11, 3), 2, 0, BoundExact, 1);

    const uint64_t newcomer = keyInBucket(11, 5);
    ttStore(newcomer, 30, 0, BoundExact, 1);
    // Slots 1 (depth 20) and 3 (depth 6) are stale, so the shallower of them goes, although the
    // current slots 0 and 2 hold only depth 2.
    EXPECT_EQ(slotOf(newcomer), 3);
    EXPECT_NE(ttLookup(keyInBucket(11, 2)), nullptr);
}

TEST_F(TTableTest, GenerationWrapsAndEntries256SearchesOldCountAsCurrent) {
    ttStore(keyInBucket(5, 1), 1, 0, BoundExact, 1);  // generation 0, shallowest
    for (int i = 0; i < 255; i++) ttNewSearch();
    EXPECT_EQ(transpositionTable.generation, 255u);
    for (int i = 2; i <= 4; i++) ttStore(keyInBucket(5, i), 9, 0, BoundExact, 1);
    // The 256th new search brings the generation from 255 back to 0. The depth 1 entry in slot 0
    // then matches it, while the three depth 9 entries carry 255 and count as stale.
    ttNewSearch();
    EXPECT_EQ(transpositionTable.generation, 0u);

    // Slot 0 is current again, so the first of the stale deep slots goes instead.
    const uint64_t newcomer = keyInBucket(5, 5);
    ttStore(newcomer, 3, 0, BoundExact, 1);
    EXPECT_EQ(slotOf(newcomer), 1);
    EXPECT_EQ(slotOf(keyInBucket(5, 1)), 0);
}

TEST_F(TTableTest, ClearEmptiesTheTableAndResetsTheGeneration) {
    ttNewSearch();
    ttNewSearch();
    ttStore(0x4242, 6, 1, BoundExact, 2);
    ttClear();
    EXPECT_EQ(ttLookup(0x4242), nullptr);
    EXPECT_EQ(transpositionTable.generation, 0u);
}

// The tags let a lookup answer "absent" without reading the bucket, so they must never hide a stored
// key. Keys crowd into four buckets and share their top bytes (the tags), zero (an empty slot's tag)
// included, while stores replace and refresh slots across searches; every lookup, of stored keys and
// of others, must agree with a plain scan of the bucket.
TEST_F(TTableTest, TagsAnswerEveryLookupAsAScanOfTheBucketWould) {
    uint64_t state = 0x9e3779b97f4a7c15ULL;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    auto randomKey = [&next] {
        const uint64_t r = next();
        return (uint64_t(r % 3) << 56) | (((r >> 8) % 5) << 20) | ((r >> 24) % 4);
    };
    auto scan = [](uint64_t key) -> const TTEntry* {
        const TTEntry* slots = transpositionTable.buckets[key & transpositionTable.mask].slots;
        for (int i = 0; i < 4; i++)
            if (slots[i].key == key) return &slots[i];
        return nullptr;
    };
    int found = 0;
    for (int step = 0; step < 20000; step++) {
        const uint64_t r = next();
        if (r % 97 == 0) ttNewSearch();
        if (r % 5 == 0) ttStore(randomKey(), int((r >> 8) % 20), 1, BoundExact, 1);
        const uint64_t key = randomKey();
        ASSERT_EQ(ttLookup(key), scan(key)) << std::hex << key << " at step " << std::dec << step;
        found += ttLookup(key) != nullptr;
    }
    EXPECT_GT(found, 1000);  // the walk met stored keys, not only empty buckets
}

// Without the tags (their memory could not be had), the table works as before, only slower.
TEST_F(TTableTest, TableWithoutTagsStillStoresFindsAndClears) {
    std::free(transpositionTable.tagBlock);
    transpositionTable.tagBlock = nullptr;
    transpositionTable.tags = nullptr;
    const uint64_t key = 0xab00000000001234ULL;
    ttStore(key, 3, 9, BoundLower, 0x77);
    ASSERT_NE(ttLookup(key), nullptr);
    EXPECT_EQ(ttLookup(key)->move, 0x77);
    EXPECT_EQ(ttLookup(key ^ (1ULL << 60)), nullptr);
    ttClear();
    EXPECT_EQ(ttLookup(key), nullptr);
}

TEST(TTableOff, SwitchedOffTableMissesAndIgnoresEverything) {
    // Releasing first makes every later call run without buckets; even ttNewSearch must then leave
    // the generation at 0.
    ttRelease();
    EXPECT_EQ(transpositionTable.buckets, nullptr);
    ttStore(0x99, 8, 10, BoundExact, 3);
    ttClear();
    ttNewSearch();
    EXPECT_EQ(ttLookup(0x99), nullptr);
    EXPECT_EQ(transpositionTable.generation, 0u);
}

TEST(TTableMateScores, MatesAreStoredRelativeToTheNode) {
    const struct {
        int score, ply, stored;
    } cases[] = {
        {-31995, 5, -32000}, {31995, 5, 32000}, {31799, 9, 31799}, {-31799, 9, -31799}, {31800, 3, 31803},
        {120, 40, 120},
    };
    // From 31800 in magnitude the ply is added away from zero on storing and taken off again on
    // reading: 31800 at ply 3 becomes 31803. At 31799 the score passes through unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(scoreToTable(c.score, c.ply), c.stored) << c.score << " at ply " << c.ply;
        EXPECT_EQ(scoreFromTable(c.stored, c.ply), c.score) << c.score << " at ply " << c.ply;
    }
    // Mated at ply 5, read back two plies deeper: still mated at the same node, now further from the root.
    EXPECT_EQ(scoreFromTable(scoreToTable(-31995, 5), 7), -31993);
}

TEST_F(TTableTest, MateScoreSurvivesTheRoundTripThroughTheTable) {
    const uint64_t key = 0x1357924680ULL;
    ttStore(key, 6, scoreToTable(-31995, 5), BoundExact, 0);
    const TTEntry* e = ttLookup(key);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->score, -32000);
    EXPECT_EQ(scoreFromTable(e->score, 5), -31995);
    EXPECT_EQ(scoreFromTable(e->score, 7), -31993);
}

#if defined(__unix__) && !defined(__SANITIZE_ADDRESS__)
// Runs in the death test's child: with the address space capped, a 1 GB table cannot be had.
void allocateBeyondTheAddressSpace() {
    struct rlimit limit;
    // The cap is 256 MB of address space, a quarter of the 1024 MB requested. It would hold for
    // the rest of the process, hence the child.
    limit.rlim_cur = limit.rlim_max = rlim_t(256) << 20;
    setrlimit(RLIMIT_AS, &limit);
    ttAlloc(1024);
}

TEST(TTableDeathTest, FailedAllocationEndsTheProcess) {
    EXPECT_EXIT(allocateBeyondTheAddressSpace(), ::testing::ExitedWithCode(1), "Hash table too big");
}
#endif

}  // namespace
