#pragma once
// The engine's threads: one pool, started on first use and kept for the life of the process,
// so that the many small batches of an analysis do not pay for starting threads. Every
// parallel step of the engine (model runs, statistics passes, searches) runs here, and `jobs`
// is the one knob: the most threads that work on a batch at once, 0 meaning one per core.
//
// The calling thread works on its own batch too, so nested and concurrent batches never wait
// for a free thread. A throw in a task (or in the consumer of an ordered batch) ends the
// batch: no further task starts, the tasks running are waited for, and the first exception is
// rethrown on the calling thread.

#include <atomic>
#include <cstddef>
#include <functional>

namespace halveron::engine {

// The cores this process may run on (its CPU affinity), at least 1.
int core_count();

// The threads for `jobs` (0: one per core) and `tasks` tasks: never more than the tasks, at least 1.
int worker_count(int jobs, std::size_t tasks);

// Calls task(i) for every i in [0, count) on at most worker_count(jobs, count) threads at once,
// in no set order, and returns when every call has returned. With `cancel` set, tasks not yet
// started are skipped.
void parallel_for(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                  const std::atomic<bool>* cancel = nullptr);

// Calls task(first, last) over [0, count) cut into contiguous pieces, on at most
// worker_count(jobs, count) threads at once.
void for_pieces(std::size_t count, int jobs, const std::function<void(std::size_t, std::size_t)>& task);

// Makes tasks 0..count-1 with make(i) on at most worker_count(jobs, count) threads at once, and
// calls consume(i) on the calling thread in index order as each is made; no task starts more
// than `ahead` places beyond the last one consumed. consume returning false ends the batch
// (tasks made beyond it are never consumed). While the next task is not ready, the calling
// thread makes tasks itself.
void parallel_ordered(std::size_t count, int jobs, std::size_t ahead, const std::function<void(std::size_t)>& make,
                      const std::function<bool(std::size_t)>& consume);

// What one batch was given, reported when it ends, on its calling thread.
struct BatchStats {
  std::size_t tasks = 0;
  int width = 0;  // the threads it was allowed
  int peak = 0;   // the most threads that worked on it at once
};

// Observes every batch from now on (an empty function: none); for tests and benchmarks.
void observe_batches(std::function<void(const BatchStats&)> observer);

}  // namespace halveron::engine
