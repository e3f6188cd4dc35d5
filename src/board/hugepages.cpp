// Large tables on 2 MB pages where the system allows it, so their random reads miss the address cache less.
#include "board/hugepages.h"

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
