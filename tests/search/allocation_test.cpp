// Searching, generating and making moves never take memory from the heap.
#include <gtest/gtest.h>

#include <cstddef>

#include "board/fen.h"
#include "board/makemove.h"
#include "board/queries.h"
#include "eval/evaluate.h"
#include "movegen/generate.h"
#include "search/driver.h"
#include "search/ttable.h"
#include "shell/timeman.h"

namespace {
int heapCalls = 0;  // malloc, calloc and realloc calls since the counter was last reset
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// A sanitizer owns the allocator; the count stays at zero and the test is skipped.
constexpr bool HeapCountsAreReal = false;
#else
constexpr bool HeapCountsAreReal = true;
// Every heap request of the process passes through these counting wrappers of the C library's allocator.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* malloc(size_t size) {
    heapCalls++;
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    heapCalls++;
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
    heapCalls++;
    return __libc_realloc(block, size);
}
void free(void* block) { __libc_free(block); }
}
#endif

namespace {

uint64_t walk(const Position& p, int depth) {
    Move moves[MaxMoves];
    int n = generateAll(p, moves);
    uint64_t count = 0;
    for (int i = 0; i < n; i++) {
        Position child;
        if (!makeMove(p, child, moves[i]) || kingAttacked(child, sideToMove(p))) continue;
        count += depth > 1 ? walk(child, depth - 1) : 1;
    }
    return count;
}

TEST(NoAllocation, SearchAndMoveGenerationLeaveTheHeapAlone) {
    if (!HeapCountsAreReal) GTEST_SKIP() << "heap figures are not the C library's under the sanitizer";
    initEvaluation();
    ttAlloc(2);
    searchTimeFactorPercent = 500;
    hardLimitSeconds = 1e30;
    static Position root;
    ASSERT_TRUE(parseFen(root, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));

    // A first search lets the C library set up its output buffers.
    ::testing::internal::CaptureStdout();
    think(&root, 31622400.0, 3, "");
    heapCalls = 0;
    EXPECT_EQ(walk(root, 3), 97862u);
    think(&root, 31622400.0, 7, "");
    int calls = heapCalls;
    ::testing::internal::GetCapturedStdout();
    ttRelease();
    EXPECT_EQ(calls, 0);
}

}  // namespace
