#pragma once
// The worker pool's batches while a test looks, to hold what `jobs` means to every pass.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/run/worker_pool.h"

namespace halveron::test_support {

class BatchLog {
 public:
  BatchLog() {
    engine::observe_batches([this](const engine::BatchStats& s) {
      std::lock_guard lock(mutex_);
      batches_.push_back(s);
    });
  }
  ~BatchLog() { engine::observe_batches({}); }
  BatchLog(const BatchLog&) = delete;
  BatchLog& operator=(const BatchLog&) = delete;

  std::vector<engine::BatchStats> batches() const {
    std::lock_guard lock(mutex_);
    return batches_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<engine::BatchStats> batches_;
};

// Every batch logged had one thread per core (or one per task, when it had fewer tasks than
// cores): what jobs = 0 asks for. `at_least` batches were logged.
inline void expect_one_thread_per_core(const BatchLog& log, std::size_t at_least) {
  const std::vector<engine::BatchStats> batches = log.batches();
  EXPECT_GE(batches.size(), at_least);
  const auto cores = static_cast<std::size_t>(engine::core_count());
  for (std::size_t k = 0; k < batches.size(); ++k) {
    const std::size_t expected = std::min(cores, std::max<std::size_t>(batches[k].tasks, 1));
    EXPECT_EQ(static_cast<std::size_t>(batches[k].width), expected) << "batch " << k << " of " << batches[k].tasks << " tasks";
    EXPECT_LE(batches[k].peak, batches[k].width) << "batch " << k;
  }
}

}  // namespace halveron::test_support
