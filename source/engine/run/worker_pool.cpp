#include "engine/run/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "engine/run/model_run.h"

namespace halveron::engine {

namespace {

struct Batch {
  const std::function<void(Runner&)>* work;
  int open;         // pool threads that may still join
  int running = 0;  // pool threads inside `work`
};

class WorkerPool {
 public:
  void run(int helpers, Runner& own, const std::function<void(Runner&)>& work) {
    Batch batch{&work, helpers};
    if (helpers > 0) {
      std::lock_guard lock(mutex_);
      batches_.push_back(&batch);
      wanted_ += helpers;
      // Threads are added while the open places outnumber the idle threads, up to a bound.
      while (idle_ + starting_ < wanted_ && threads_ < kMaxThreads) {
        ++threads_;
        ++starting_;
        std::thread([this] { serve(); }).detach();
      }
      wake_.notify_all();
    }
    work(own);
    if (helpers > 0) {
      std::unique_lock lock(mutex_);
      close(batch);
      finished_.wait(lock, [&] { return batch.running == 0; });
    }
  }

 private:
  static constexpr int kMaxThreads = 512;

  // No more threads join `batch`.
  void close(Batch& batch) {
    wanted_ -= batch.open;
    batch.open = 0;
    std::erase(batches_, &batch);
  }

  [[noreturn]] void serve() {
    Runner runner;  // kept for every batch this thread helps with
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
      lock.unlock();
      (*batch.work)(runner);
      lock.lock();
      if (--batch.running == 0) finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, finished_;
  std::deque<Batch*> batches_;  // batches with open places, oldest first
  int wanted_ = 0;              // open places over all batches
  int idle_ = 0, starting_ = 0, threads_ = 0;
};

}  // namespace

void run_on_pool(int helpers, Runner& own, const std::function<void(Runner&)>& work) {
  // Never destroyed: its threads wait for work until the process ends.
  static WorkerPool* const pool = new WorkerPool;
  pool->run(helpers, own, work);
}

}  // namespace halveron::engine
