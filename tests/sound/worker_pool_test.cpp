#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

#include "parallel/worker_pool.h"

namespace {

// Restores the default number of threads when a test ends.
struct SThreads {
  explicit SThreads(size_t threads) { SetWorkerThreads(threads); }
  ~SThreads() { SetWorkerThreads(0); }
};

// Every task runs exactly once, nested calls included, whatever the number
// of threads; ParallelRanges covers its range once.
TEST(WorkerPool, EveryTaskRunsOnceNestedToo) {
  for (const size_t threads : {1u, 2u, 5u}) {
    SCOPED_TRACE(threads);
    const SThreads use(threads);
    constexpr size_t kOuter = 40, kInner = 25;
    std::vector<std::atomic<int>> runs(kOuter * kInner);
    EXPECT_TRUE(ParallelFor(kOuter, [&](size_t i) {
      ParallelFor(kInner, [&](size_t j) { ++runs[i * kInner + j]; });
    }));
    for (const auto& count : runs) EXPECT_EQ(count, 1);

    std::vector<std::atomic<int>> covered(1000);
    ParallelRanges(covered.size(), true, [&](size_t first, size_t last) {
      for (size_t i = first; i < last; ++i) ++covered[i];
    });
    for (const auto& count : covered) EXPECT_EQ(count, 1);
  }
}

// A stop ends the work before the next task; an exception of a task comes
// back to the caller once the others have ended.
TEST(WorkerPool, StopsAndPassesOnExceptions) {
  {
    const SThreads use(1);
    int ran = 0;
    EXPECT_FALSE(ParallelFor(10, [&](size_t) { ++ran; }, [&] { return ran == 3; }));
    EXPECT_EQ(ran, 3);
  }
  const SThreads use(3);
  std::atomic<int> ran{0};
  EXPECT_FALSE(ParallelFor(10, [&](size_t) { ++ran; }, [] { return true; }));
  EXPECT_EQ(ran, 0);
  EXPECT_THROW(ParallelFor(100,
                           [&](size_t i) {
                             ++ran;
                             if (i == 37) throw std::bad_alloc();
                           }),
               std::bad_alloc);
  EXPECT_TRUE(ParallelFor(5, [&](size_t) { ++ran; }));  // the pool still works
}

}  // namespace
