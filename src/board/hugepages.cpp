// Large tables on 2 MB pages where the system allows it, so their random reads miss the address cache less.
#include "board/hugepages.h"

#include <system_error>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void adviseHugePages(void* start, size_t bytes) {
#if defined(MADV_HUGEPAGE)
    madvise(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

static void writeEveryPage(volatile char* start, size_t bytes) {
    for (size_t offset = 0; offset < bytes; offset += 4096) start[offset] = 0;
}

void mapEveryPage(void* start, size_t bytes) {
    constexpr unsigned MaxThreads = 8;
    volatile char* first = static_cast<volatile char*>(start);
    // Below this a second thread saves too little to be worth starting.
    const size_t shareFrom = size_t(256) * 1024 * 1024;
    // The first touch of fresh memory waits mostly on the system (on a virtual machine, on its host),
    // and more processors keep more of those waits under way at once; beyond eight they gained
    // nothing on a 15-processor machine.
    unsigned helpers = std::thread::hardware_concurrency();
    helpers = helpers > MaxThreads ? MaxThreads - 1 : helpers > 1 ? helpers - 1 : 0;
    if (bytes < shareFrom || helpers == 0) {
        writeEveryPage(first, bytes);
        return;
    }
    // Whole huge pages per share, so that no two threads fault on the same one.
    const size_t pages = (bytes + HugePageBytes - 1) / HugePageBytes;
    const size_t share = (pages + helpers) / (helpers + 1) * HugePageBytes;
    std::thread workers[MaxThreads - 1];
    size_t begin = 0;
    for (unsigned i = 0; i < helpers && begin + share < bytes; i++, begin += share) {
        // A thread the system refuses (no room for its stack in a 32-bit process near its largest
        // table, or a limit on threads) leaves its share and the rest to this one.
        try {
            workers[i] = std::thread(writeEveryPage, first + begin, share);
        } catch (const std::system_error&) {
            break;
        }
    }
    writeEveryPage(first + begin, bytes - begin);
    for (std::thread& w : workers)
        if (w.joinable()) w.join();
}
