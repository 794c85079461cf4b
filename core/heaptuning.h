#pragma once

// Every change of the input pane converts the whole text afresh, and a result
// of tens of megabytes would come from fresh pages each time: faulting them in
// costs more than the conversion. Keep freed memory in the heap for reuse.

#include <cstddef>
#include <cstdint>
#include <cstdlib> // says whether this is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace vorlix {

// Below this size a buffer comes from the heap and goes back to it when freed.
inline constexpr std::size_t largeResult = std::size_t(256) << 20;

inline void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(largeResult));
    mallopt(M_TRIM_THRESHOLD, int(largeResult));
#endif
}

// Grows the heap by `bytes` at once, asks the system to back that stretch
// with huge pages (one page fault per 2 MiB instead of one per 4 KiB, which is
// most of the cost of a fresh buffer) and leaves it free for the allocations
// that follow. Address space only: what is never touched costs no memory.
// Call after keepFreedMemoryForReuse, with `bytes` below largeResult, before
// the large allocations; where the system has no huge pages this does nothing.
inline void reserveHugePages(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    void *block = std::malloc(bytes);
    if (!block)
        return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (at + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
    std::free(block);
#else
    (void)bytes;
#endif
}

} // namespace vorlix
