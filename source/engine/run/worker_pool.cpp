#include "engine/run/worker_pool.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace halveron::engine {

namespace {

struct Batch {
  const std::function<void()>* work;  // what a pool thread does in the batch
  int open;                           // pool threads that may still join
  int running = 0;                    // pool threads inside `work`
  int inside = 0, peak = 0;           // threads working on the batch, the caller among them
  std::exception_ptr error;           // the first throw of a pool thread
};

class WorkerPool {
 public:
  // Runs `own` on the calling thread and `work` on at most `helpers` pool threads; returns when
  // both have returned everywhere, rethrowing the first exception.
  BatchStats run(int helpers, const std::function<void()>& work, const std::function<void()>& own) {
    Batch batch{&work, helpers, 0, 0, 0, {}};
    if (helpers > 0) {
      std::lock_guard lock(mutex_);
      batches_.push_back(&batch);
      wanted_ += helpers;
      enter(batch);
      add_threads();
      wake_.notify_all();
    } else {
      batch.inside = batch.peak = 1;
    }
    std::exception_ptr error;
    try {
      own();
    } catch (...) {
      error = std::current_exception();
    }
    if (helpers > 0) {
      std::unique_lock lock(mutex_);
      close(batch);
      --batch.inside;
      finished_.wait(lock, [&] { return batch.running == 0; });
      if (!error) error = batch.error;
    }
    if (error) std::rethrow_exception(error);
    return {0, helpers + 1, batch.peak};
  }

 private:
  static constexpr int kMaxThreads = 512;

  static void enter(Batch& batch) { batch.peak = std::max(batch.peak, ++batch.inside); }

  // Threads are added while the open places outnumber the idle threads, up to a bound; a thread
  // that cannot be started leaves its share to the threads there are (the caller works too).
  void add_threads() {
    while (idle_ + starting_ < wanted_ && threads_ < kMaxThreads) {
      ++threads_;
      ++starting_;
      try {
        std::thread([this] { serve(); }).detach();
      } catch (const std::system_error&) {
        --threads_;
        --starting_;
        return;
      }
    }
  }

  // No more threads join `batch`.
  void close(Batch& batch) {
    wanted_ -= batch.open;
    batch.open = 0;
    std::erase(batches_, &batch);
  }

  [[noreturn]] void serve() {
    std::unique_lock lock(mutex_);
    --starting_;
    for (;;) {
      ++idle_;
      wake_.wait(lock, [&] { return !batches_.empty(); });
      --idle_;
      Batch& batch = *batches_.front();
      ++batch.running;
      --batch.open;
      --wanted_;
      if (batch.open == 0) std::erase(batches_, &batch);
      enter(batch);
      lock.unlock();
      std::exception_ptr error;
      try {
        (*batch.work)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      if (error && !batch.error) batch.error = error;
      --batch.inside;
      // The caller may destroy the batch as soon as the lock is released.
      if (--batch.running == 0) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Batch*> batches_;  // batches with open places, oldest first
  int wanted_ = 0;              // open places over all batches
  int idle_ = 0, starting_ = 0, threads_ = 0;
};

WorkerPool& pool() {
  // Never destroyed: its threads wait for work until the process ends.
  static WorkerPool* const instance = new WorkerPool;
  return *instance;
}

std::mutex observer_mutex;
std::function<void(const BatchStats&)> observer;

void run_batch(std::size_t tasks, int width, const std::function<void()>& work, const std::function<void()>& own) {
  BatchStats stats = pool().run(width - 1, work, own);
  stats.tasks = tasks;
  std::function<void(const BatchStats&)> tell;
  {
    std::lock_guard lock(observer_mutex);
    tell = observer;
  }
  if (tell) tell(stats);
}

}  // namespace

int core_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

int worker_count(int jobs, std::size_t tasks) {
  const int n = jobs > 0 ? jobs : core_count();
  return static_cast<int>(std::clamp<std::size_t>(tasks, 1, static_cast<std::size_t>(n)));
}

void parallel_for(std::size_t count, int jobs, const std::function<void(std::size_t)>& task,
                  const std::atomic<bool>* cancel) {
  if (count == 0) return;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  const std::function<void()> work = [&] {
    try {
      while (!stop.load(std::memory_order_relaxed) && !(cancel != nullptr && cancel->load())) {
        const std::size_t i = next.fetch_add(1);
        if (i >= count) return;
        task(i);
      }
    } catch (...) {
      stop = true;
      throw;
    }
  };
  run_batch(count, worker_count(jobs, count), work, work);
}

void for_pieces(std::size_t count, int jobs, const std::function<void(std::size_t, std::size_t)>& task) {
  if (count == 0) return;
  // A few pieces per thread, so that a thread that starts late finds work left for it.
  const std::size_t pieces = std::min<std::size_t>(count, 4 * static_cast<std::size_t>(worker_count(jobs, count)));
  parallel_for(pieces, jobs, [&](std::size_t k) { task(count * k / pieces, count * (k + 1) / pieces); });
}

void parallel_ordered(std::size_t count, int jobs, std::size_t ahead, const std::function<void(std::size_t)>& make,
                      const std::function<bool(std::size_t)>& consume) {
  if (count == 0) return;
  ahead = std::max<std::size_t>(ahead, 1);
  std::mutex mu;
  std::condition_variable changed;
  std::vector<char> made(count, 0);
  std::size_t next = 0, consumed = 0;
  bool stop = false;
  auto room = [&] { return next < count && next < consumed + ahead; };
  // Makes task `next` with the lock released; the lock is held again on return.
  auto make_next = [&](std::unique_lock<std::mutex>& lock) {
    const std::size_t i = next++;
    lock.unlock();
    make(i);
    lock.lock();
    made[i] = 1;
    changed.notify_all();
  };
  // Whatever thread throws ends the batch for every other.
  auto guarded = [&](std::unique_lock<std::mutex>& lock, auto body) {
    try {
      body();
    } catch (...) {
      if (!lock.owns_lock()) lock.lock();
      stop = true;
      changed.notify_all();
      throw;
    }
  };
  const std::function<void()> work = [&] {
    std::unique_lock lock(mu);
    guarded(lock, [&] {
      for (;;) {
        changed.wait(lock, [&] { return stop || next >= count || room(); });
        if (stop || next >= count) return;
        make_next(lock);
      }
    });
  };
  const std::function<void()> own = [&] {
    std::unique_lock lock(mu);
    guarded(lock, [&] {
      for (std::size_t i = 0; i < count && !stop;) {
        if (made[i]) {
          consumed = ++i;
          changed.notify_all();
          lock.unlock();
          const bool go = consume(i - 1);
          lock.lock();
          if (!go) break;
        } else if (room()) {
          make_next(lock);
        } else {
          changed.wait(lock, [&] { return stop || made[i] || room(); });
        }
      }
      stop = true;
      changed.notify_all();
    });
  };
  run_batch(count, worker_count(jobs, count), work, own);
}

void observe_batches(std::function<void(const BatchStats&)> f) {
  std::lock_guard lock(observer_mutex);
  observer = std::move(f);
}

}  // namespace halveron::engine
