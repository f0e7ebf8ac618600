#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// Hands batches of work from the calling thread to one worker thread, which
// processes them strictly in the order given. The caller keeps reading and
// tokenising while the worker updates a model, so a pass uses two cores and
// still does every step in file order. With `threaded` false (or a single
// core) every batch is processed at once on the calling thread. An exception
// on the worker (running out of memory) reaches the calling thread at its
// next Push or at Finish; the batches after it are dropped.
template <typename Batch>
class CBatchPipeline {
 public:
  CBatchPipeline(std::function<void(Batch&)> consume, bool threaded)
      : m_consume(std::move(consume)), m_threaded(threaded && std::thread::hardware_concurrency() > 1) {
    if (m_threaded) m_worker = std::thread([this] { Work(); });
  }
  ~CBatchPipeline() { Join(); }
  CBatchPipeline(const CBatchPipeline&) = delete;
  CBatchPipeline& operator=(const CBatchPipeline&) = delete;

  // An empty batch to fill, reused from earlier ones where possible.
  Batch Take() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.empty()) return Batch{};
    Batch batch = std::move(m_free.back());
    m_free.pop_back();
    return batch;
  }

  // Hands a filled batch over; waits while several are still queued.
  void Push(Batch&& batch) {
    if (!m_threaded) {
      m_consume(batch);
      Recycle(std::move(batch));
      return;
    }
    std::unique_lock<std::mutex> lock(m_mutex);
    m_space.wait(lock, [this] { return m_queue.size() < kMaxQueued || m_error; });
    if (m_error) {
      lock.unlock();
      Join();
      std::rethrow_exception(m_error);
    }
    m_queue.push_back(std::move(batch));
    m_ready.notify_one();
  }

  // Waits until every batch handed over has been processed.
  void Finish() {
    Join();
    if (m_error) std::rethrow_exception(m_error);
  }

 private:
  static constexpr size_t kMaxQueued = 4;

  void Join() {
    if (!m_worker.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_closing = true;
    }
    m_ready.notify_one();
    m_worker.join();
  }

  void Recycle(Batch&& batch) {
    batch.Clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_free.push_back(std::move(batch));
  }

  void Work() {
    for (;;) {
      Batch batch;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_queue.empty() || m_closing; });
        if (m_queue.empty()) return;
        batch = std::move(m_queue.front());
        m_queue.pop_front();
      }
      m_space.notify_one();
      try {
        m_consume(batch);
        Recycle(std::move(batch));
      } catch (...) {
        // Stop here; the calling thread meets the exception and stops too.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_error = std::current_exception();
        m_queue.clear();
        m_space.notify_all();
        return;
      }
    }
  }

  std::function<void(Batch&)> m_consume;
  bool m_threaded;
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::condition_variable m_space;
  std::deque<Batch> m_queue;
  std::vector<Batch> m_free;
  bool m_closing = false;
  std::exception_ptr m_error;  // set by the worker, under the mutex
  std::thread m_worker;
};
