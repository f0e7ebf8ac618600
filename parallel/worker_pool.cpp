#include "parallel/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<size_t> g_threads{0};

// One ParallelFor call. Its tasks are claimed one index at a time under the
// pool's lock, by its caller and by whichever threads are free.
struct SBatch {
  const std::function<void(size_t)>* task = nullptr;
  size_t count = 0;
  size_t limit = 1;  // its tasks running at once, at most
  size_t next = 0;   // the next index to claim
  size_t running = 0;
  bool stopped = false;  // asked to stop, or a task threw
  std::exception_ptr error;

  bool Claimable() const { return !stopped && next < count && running < limit; }
  bool Finished() const { return running == 0 && (stopped || next >= count); }
};

// Threads that stay for the life of the process, sleeping between batches.
// A thread waiting for its batch to end runs tasks of the others meanwhile
// (the inner batches of its own tasks), so nested calls never leave a
// thread idle while work is waiting, and never wait on one another.
class CWorkerPool {
 public:
  ~CWorkerPool() {
    {
      const std::lock_guard lock(m_mutex);
      m_ending = true;
    }
    m_wake.notify_all();
    for (auto& thread : m_threads) thread.join();
  }

  void Grow(size_t helpers) {
    const std::lock_guard lock(m_mutex);
    while (m_threads.size() < helpers) m_threads.emplace_back([this] { Work(); });
  }

  bool Run(size_t count, const std::function<void(size_t)>& task, const std::function<bool()>& stopRequested,
           size_t limit) {
    if (stopRequested && stopRequested()) return false;
    SBatch batch;
    batch.task = &task;
    batch.count = count;
    batch.limit = limit;
    std::unique_lock lock(m_mutex);
    m_batches.push_back(&batch);
    m_wake.notify_all();
    for (;;) {
      if (stopRequested && !batch.stopped && batch.next < batch.count) {
        lock.unlock();
        const bool stop = stopRequested();
        lock.lock();
        if (stop) batch.stopped = true;
      }
      if (batch.Claimable()) {
        RunOne(batch, lock);
        continue;
      }
      if (batch.Finished()) break;
      if (SBatch* other = FindClaimable()) {
        RunOne(*other, lock);
        continue;
      }
      if (stopRequested) m_ended.wait_for(lock, std::chrono::milliseconds(10));
      else m_ended.wait(lock);
    }
    m_batches.erase(std::find(m_batches.begin(), m_batches.end(), &batch));
    lock.unlock();
    if (batch.error) std::rethrow_exception(batch.error);
    return !batch.stopped;
  }

 private:
  void Work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
      SBatch* batch = nullptr;
      m_wake.wait(lock, [&] { return m_ending || (batch = FindClaimable()) != nullptr; });
      if (m_ending) return;
      RunOne(*batch, lock);
    }
  }

  SBatch* FindClaimable() const {
    for (SBatch* const batch : m_batches) {
      if (batch->Claimable()) return batch;
    }
    return nullptr;
  }

  // Claims the next task of `batch` and runs it with the lock released.
  void RunOne(SBatch& batch, std::unique_lock<std::mutex>& lock) {
    const size_t index = batch.next++;
    ++batch.running;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*batch.task)(index);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error) {
      if (!batch.error) batch.error = error;
      batch.stopped = true;
    }
    --batch.running;
    m_ended.notify_all();
    if (batch.Claimable()) m_wake.notify_one();
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;   // a batch has tasks to claim, or the pool ends
  std::condition_variable m_ended;  // a task has ended
  std::deque<SBatch*> m_batches;    // every running ParallelFor, oldest first
  std::vector<std::thread> m_threads;
  bool m_ending = false;
};

CWorkerPool& Pool() {
  static CWorkerPool pool;
  return pool;
}

}  // namespace

void SetWorkerThreads(size_t threads) { g_threads = threads; }

size_t WorkerThreads() {
  const size_t threads = g_threads;
  if (threads > 0) return threads;
  return std::max<size_t>(std::thread::hardware_concurrency(), 1);
}

bool ParallelFor(size_t count, const std::function<void(size_t)>& task, const std::function<bool()>& stopRequested) {
  const size_t threads = WorkerThreads();
  if (threads < 2 || count < 2) {
    for (size_t i = 0; i < count; ++i) {
      if (stopRequested && stopRequested()) return false;
      task(i);
    }
    return true;
  }
  Pool().Grow(threads - 1);
  return Pool().Run(count, task, stopRequested, std::min(threads, count));
}

void ParallelRanges(size_t count, bool threaded, const std::function<void(size_t, size_t)>& work) {
  const size_t threads = WorkerThreads();
  if (!threaded || threads < 2 || count < 64) {
    work(0, count);
    return;
  }
  // A few pieces per thread, so that one slowed down (or busy elsewhere)
  // leaves the rest to the others.
  const size_t pieces = std::min(count / 32, threads * 4);
  ParallelFor(pieces, [&](size_t p) { work(count * p / pieces, count * (p + 1) / pieces); });
}
