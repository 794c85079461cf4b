#pragma once

// Every change of the input pane converts the whole text afresh, and a result
// of tens of megabytes would come from fresh pages each time: faulting them in
// costs more than the conversion. Keep freed memory in the heap for reuse.

#include "text/pagewarmer.h" // largeResult

#include <cstddef>
#include <cstdlib> // says whether this is glibc
#include <limits>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlix {

inline void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(largeResult));
    mallopt(M_TRIM_THRESHOLD, int(largeResult));
#endif
}

// Threads started after this take their memory from the one heap too: a
// result the conversion worker builds is freed by the window's thread, and
// comes back from the same heap for the next result. (A thread's own heap
// holds at most 64 MB; a larger buffer there is mapped fresh every time.)
// The heap's free top is then never handed back: that happens inside free(),
// with the heap's lock held while the kernel takes the pages back (40 ms for
// a result of 120 MB measured), and the window's thread, which allocates on
// every event, would stand still as long.
inline void shareOneHeap()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
#endif
}

} // namespace vorlix
