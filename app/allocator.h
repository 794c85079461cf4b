#pragma once

// Every change of the input pane converts the whole text afresh, and a result
// of tens of megabytes would come from fresh pages each time: faulting them in
// costs more than the conversion. Keep freed memory in the heap for reuse.

#include <cstdlib> // says whether this is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vorlix {

inline void keepFreedMemoryForReuse()
{
#if defined(__GLIBC__)
    constexpr int largeResult = 256 << 20;
    mallopt(M_MMAP_THRESHOLD, largeResult);
    mallopt(M_TRIM_THRESHOLD, largeResult);
#endif
}

} // namespace vorlix
