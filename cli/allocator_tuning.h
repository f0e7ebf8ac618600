#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A batch run allocates and frees many blocks of up to a few MiB (reading
// buffers, the growing word index, batches, report buffers). The C library
// would map the large ones afresh and hand freed memory back to the system,
// so every reuse paid a page fault per page again; kept in the heap, freed
// memory is reused without a fault. The heap also grows in larger steps.
inline void TuneAllocatorForBatchRun() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 8 << 20);
#endif
}
