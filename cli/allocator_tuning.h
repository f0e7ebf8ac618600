#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

// A batch run allocates and frees many blocks of up to a few MiB (reading
// buffers, the growing word index, batches, report buffers) from several
// threads. The C library would map the large ones afresh, give each thread
// a heap of its own and hand freed memory back to the system, so that every
// reuse paid a page fault per 4 KiB page again. Here every thread shares the
// one heap, freed memory stays in it, and the heap is laid out once,
// `heapBytes` of it, asking the system for 2 MiB pages where it has them
// (transparent huge pages in "madvise" mode): a few dozen faults instead of
// thousands. Pages are still only taken when first touched.
inline void TuneAllocatorForBatchRun(size_t heapBytes = size_t{24} << 20) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 64 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_TOP_PAD, 2 << 20);
  mallopt(M_ARENA_MAX, 1);
  void* const start = sbrk(0);
  void* const block = std::malloc(heapBytes);
  if (block == nullptr) return;
  std::free(block);  // stays in the heap: its top is not trimmed
  void* const end = sbrk(0);
  constexpr uintptr_t kHuge = uintptr_t{2} << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t to = reinterpret_cast<uintptr_t>(end) & ~(kHuge - 1);
  if (from < to) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)heapBytes;
#endif
}
