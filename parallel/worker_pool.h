#pragma once

#include <cstddef>
#include <functional>

// Work spread over the machine's cores. Every use here gives each task its
// own results to write (rows, slots by index) and combines them afterwards
// in a fixed order, so no result depends on the number of threads or on
// which thread ran what.

// The most threads parallel work may use at once, the calling thread
// included; 0 (the start) means one per core. Meant to be set once, before
// the work (the batch runner's --threads).
void SetWorkerThreads(size_t threads);
size_t WorkerThreads();

// Runs task(i) once for every i of [0, count) on up to WorkerThreads()
// threads, the calling one among them, and returns when every started task
// has ended: true when all of them ran. `stopRequested`, when given, is
// asked on the calling thread only, between its tasks and every few
// milliseconds while it waits: once it says yes, no further task starts.
// A task may call ParallelFor again: the inner tasks share the same
// threads. The first exception a task throws (std::bad_alloc) is thrown
// again here once the started tasks have ended.
bool ParallelFor(size_t count, const std::function<void(size_t)>& task,
                 const std::function<bool()>& stopRequested = {});

// Runs work(first, last) over contiguous pieces that together cover
// [0, count) exactly once, in parallel when `threaded` and the count is
// worth it, else as one call.
void ParallelRanges(size_t count, bool threaded, const std::function<void(size_t, size_t)>& work);
