#include "engine/run/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <stdexcept>
#include <thread>

#include "engine/run/model_run.h"
#include "support/batch_log.h"

namespace halveron::engine {
namespace {

using namespace std::chrono_literals;

// Counts the threads inside tasks at once.
struct Occupancy {
  std::atomic<int> inside{0}, peak{0};
  int enter() {
    const int n = ++inside;
    for (int p = peak.load(); n > p && !peak.compare_exchange_weak(p, n);) {
    }
    return n;
  }
  void leave() { --inside; }
};

// Waits, up to a bound, until `n` threads have been inside at once.
void wait_for(const Occupancy& o, int n) {
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (o.peak.load() < n && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(100us);
}

TEST(WorkerPool, RunsJobsThreadsAtOnceAndNeverMore) {
  for (int jobs : {1, 2, 5, 16}) {
    // As many tasks as jobs, each waiting for all the others: they only end if the pool gives the batch every thread.
    Occupancy all;
    test_support::BatchLog log;
    parallel_for(static_cast<std::size_t>(jobs), jobs, [&](std::size_t) {
      all.enter();
      wait_for(all, jobs);
      all.leave();
    });
    EXPECT_EQ(all.peak.load(), jobs);

    // Many short tasks: however the pool's threads come and go, no more than `jobs` at once.
    Occupancy many;
    parallel_for(40 * static_cast<std::size_t>(jobs), jobs, [&](std::size_t) {
      many.enter();
      std::this_thread::sleep_for(200us);
      many.leave();
    });
    EXPECT_LE(many.peak.load(), jobs);
    const std::vector<BatchStats> batches = log.batches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].peak, jobs) << "the pool's own count agrees";
    EXPECT_EQ(batches[1].width, jobs);
    EXPECT_LE(batches[1].peak, jobs);
  }
}

TEST(WorkerPool, NoJobsMeansOneThreadPerCoreAndNeverMoreThanTheTasks) {
  const int cores = core_count();
  EXPECT_EQ(worker_count(0, 1000), cores);
  EXPECT_EQ(worker_count(0, 2), std::min(cores, 2));
  EXPECT_EQ(worker_count(7, 3), 3);
  EXPECT_EQ(worker_count(7, 0), 1);
  test_support::BatchLog log;
  for_pieces(10000, 0, [](std::size_t, std::size_t) {});
  parallel_ordered(50, 0, 4, [](std::size_t) {}, [](std::size_t) { return true; });
  test_support::expect_one_thread_per_core(log, 2);
}

// A throw on any thread ends the batch: the caller gets the exception once every task under
// way has ended, no task starts after it, and the pool serves the next batch as before (under
// AddressSanitizer, a batch left behind in the pool shows here as a use after free).
TEST(WorkerPool, AThrowEndsTheBatchAndIsRethrownOnTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  enum class Thrower { caller, pool_thread, consumer, ordered_maker };
  for (Thrower who : {Thrower::caller, Thrower::pool_thread, Thrower::consumer, Thrower::ordered_maker}) {
    constexpr std::size_t kTasks = 2000;
    std::atomic<std::size_t> started{0};
    std::atomic<bool> thrown{false};
    std::atomic<std::size_t> started_at_throw{0};
    auto maybe_throw = [&](bool here) {
      if (here && !thrown.exchange(true)) {
        started_at_throw = started.load();
        throw std::runtime_error("task failed");
      }
    };
    auto task = [&](std::size_t i) {
      ++started;
      std::this_thread::sleep_for(50us);
      const bool on_caller = std::this_thread::get_id() == caller;
      if (who == Thrower::caller) maybe_throw(i >= 20 && on_caller);
      if (who == Thrower::pool_thread || who == Thrower::ordered_maker) maybe_throw(i >= 20 && !on_caller);
    };
    try {
      if (who == Thrower::caller || who == Thrower::pool_thread) {
        parallel_for(kTasks, 4, task);
      } else {
        parallel_ordered(kTasks, 4, 8, task, [&](std::size_t i) {
          maybe_throw(who == Thrower::consumer && i == 20);
          return true;
        });
      }
      ADD_FAILURE() << "no exception, case " << static_cast<int>(who);
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "task failed");
    }
    EXPECT_TRUE(thrown.load());
    const std::size_t at_throw = started.load();
    // Counted from the throw, not from the catch, so a loaded machine that keeps the caller
    // waiting does not look like a batch that went on. The other threads go on until the
    // exception reaches the batch, which unwinding under a sanitizer can take a millisecond or
    // more: a batch that went on would start all 2000.
    EXPECT_LT(at_throw - started_at_throw.load(), kTasks / 4) << "the batch went on, case " << static_cast<int>(who);
    std::this_thread::sleep_for(5ms);
    EXPECT_EQ(started.load(), at_throw) << "a task ran after the caller had the exception";

    std::vector<int> squares(100, 0);
    parallel_for(squares.size(), 4, [&](std::size_t i) { squares[i] = static_cast<int>(i * i); });
    EXPECT_EQ(squares[99], 99 * 99);
  }
}

TEST(WorkerPool, OrderedBatchConsumesInOrderAndStopsWhereTheConsumerSays) {
  std::vector<std::size_t> made_at(200, 0), consumed;
  std::atomic<std::size_t> clock{0};
  std::atomic<std::size_t> last_consumed{0};
  std::atomic<bool> too_far{false};
  constexpr std::size_t kAhead = 6;
  parallel_ordered(
      made_at.size(), 5, kAhead,
      [&](std::size_t i) {
        if (i > last_consumed.load() + kAhead + 1) too_far = true;
        made_at[i] = ++clock;
      },
      [&](std::size_t i) {
        EXPECT_NE(made_at[i], 0u) << "consumed before it was made";
        consumed.push_back(i);
        last_consumed = i;
        return i < 120;
      });
  std::vector<std::size_t> expected(121);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(consumed, expected);
  EXPECT_FALSE(too_far.load()) << "a task started more than `ahead` beyond the last one consumed";
  const auto made = static_cast<std::size_t>(std::count_if(made_at.begin(), made_at.end(), [](std::size_t t) { return t != 0; }));
  EXPECT_LE(made, 121 + kAhead);
}

// A throw in a run's consume step, the way an analysis hands its results on: the batch ends,
// the caller has the exception, and the next batch of runs gives every result.
TEST(WorkerPool, AThrowInTheConsumeStepOfRunsReachesTheCaller) {
  const Deck deck = Deck::from_text("");
  EXPECT_THROW(run_parallel(
                   deck, 50, 4, [](std::size_t) { return RunOptions{}; },
                   [](std::size_t i, RunResult&) {
                     if (i == 3) throw std::length_error("consume");
                   }),
               std::length_error);
  EXPECT_EQ(run_many(deck, std::vector<RunOptions>(30), 4).size(), 30u);
}

}  // namespace
}  // namespace halveron::engine
