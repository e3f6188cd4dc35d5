// Bringing a large block into memory: every page resident, also when the work is shared among threads.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "board/hugepages.h"

namespace {

size_t pagesMissing(void* start, size_t bytes) {
    const size_t pageBytes = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((bytes + pageBytes - 1) / pageBytes);
    if (mincore(start, bytes, resident.data()) != 0) return resident.size();
    size_t missing = 0;
    for (unsigned char r : resident) missing += (r & 1) ? 0 : 1;
    return missing;
}

// Sizes below and above the point where threads share the work, whole 2 MB pages and not: the last
// share is whatever is left, and a share must never stop short of the block's end.
TEST(MapEveryPage, LeavesNoPageOfTheBlockOutOfMemory) {
    const size_t mb = size_t(1) << 20;
    for (size_t bytes : {3 * mb + 4096 * 3, 256 * mb, 300 * mb + 4096 * 7 + 5, 514 * mb}) {
        void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE(block, MAP_FAILED);
        mapEveryPage(block, bytes);
        EXPECT_EQ(pagesMissing(block, bytes), 0u) << bytes << " bytes";
        munmap(block, bytes);
    }
}

#if !defined(__SANITIZE_ADDRESS__)
// Runs in the death test's child: with no address space left for a thread's stack, the helpers
// cannot start, and the calling thread must bring in the whole block by itself.
void mapWithoutRoomForThreads() {
    const size_t bytes = size_t(300) << 20;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) std::exit(2);
    unsigned long pages = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm || std::fscanf(statm, "%lu", &pages) != 1) std::exit(2);
    std::fclose(statm);
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    const struct rlimit original = limit;
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 20);
    setrlimit(RLIMIT_AS, &limit);
    mapEveryPage(block, bytes);
    setrlimit(RLIMIT_AS, &original);
    std::exit(pagesMissing(block, bytes) == 0 ? 0 : 1);
}

TEST(MapEveryPageDeathTest, ThreadsRefusedLeaveTheWorkToTheCaller) {
    EXPECT_EXIT(mapWithoutRoomForThreads(), ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
#endif
