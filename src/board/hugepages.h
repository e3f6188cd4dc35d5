// Large tables on 2 MB pages where the system allows it, so their random reads miss the address cache less.
#pragma once

#include <cstddef>

constexpr size_t HugePageBytes = size_t(2) * 1024 * 1024;

// Alignment of the large static tables: a 2 MB page boundary, except in a Windows program, whose
// sections can be aligned to 8 KB at most (and which gets no 2 MB pages without special rights).
#if defined(_WIN32)
constexpr size_t StaticTableAlignment = 4096;
#else
constexpr size_t StaticTableAlignment = HugePageBytes;
#endif

// Asks for 2 MB pages under [start, start + bytes); start should sit on a 2 MB boundary and the pages
// should not be touched yet. Only a hint: elsewhere, or where the system declines, nothing changes.
void adviseHugePages(void* start, size_t bytes);

// Brings every page of a fresh zero-filled block [start, start + bytes) into memory by writing a zero
// into each. A large block is shared out among the processors for the time this takes, since the
// system's clearing of the pages is the cost.
void mapEveryPage(void* start, size_t bytes);
