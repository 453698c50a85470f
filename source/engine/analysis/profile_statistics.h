#pragma once
// Statistics of one value per cell (a quantity at a junction) over many runs: mean, standard
// deviation, the 5, 25, 50, 75 and 95 % quantiles and the fraction below a threshold.
//
// The runs' values are stored in blocks of whole runs. While every run fits the memory
// budget, the quantiles are exact (linear interpolation between order statistics, the usual
// "type 7"). Beyond it each block is fed, run by run in run order, to a P-square estimator per
// cell (Boost.Accumulators' extended_p_square, five markers per quantile), which keeps a few
// hundred bytes per cell whatever the number of runs. Its error is not bounded in theory; on
// 10,000 runs or more of smooth, unimodal outputs the estimate lies within 0.5 percentage
// points of the intended level in the sample's own ranks (tested). Mean and standard
// deviation come from Welford's update in run order in both modes, so nothing depends on the
// order in which the runs finished or the number of threads that made them.

#include <array>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

namespace halveron::engine {

inline constexpr std::array<double, 5> kQuantileLevels = {0.05, 0.25, 0.50, 0.75, 0.95};
inline constexpr std::size_t kDefaultMemoryBudget = std::size_t{512} << 20;

struct CellSummary {
  std::size_t count = 0;  // runs that gave a value
  double mean = 0, sd = 0;
  std::array<double, kQuantileLevels.size()> quantile{};
  double below = std::numeric_limits<double>::quiet_NaN();  // fraction under the threshold; NaN: none
};

// The quantile at level p of sorted-or-not values, by linear interpolation between order
// statistics; the values are reordered. NaN for none.
double exact_quantile(std::vector<double>& values, double p);

class ProfileStatistics {
 public:
  // `cells` values per run, `runs` runs at most, `thresholds` one per cell (NaN: no threshold;
  // empty: none at all). The values of every run are kept when runs * cells floats fit `budget`.
  ProfileStatistics(std::size_t cells, std::size_t runs, std::vector<double> thresholds,
                    std::size_t budget = kDefaultMemoryBudget);
  ~ProfileStatistics();
  ProfileStatistics(const ProfileStatistics&) = delete;
  ProfileStatistics& operator=(const ProfileStatistics&) = delete;

  bool exact() const { return exact_; }
  std::size_t block_runs() const { return block_runs_; }  // runs stored at a time
  std::size_t cells() const { return cells_; }

  // Slot s of the current block (0 .. block_runs - 1): the run's values, to be filled, and
  // whether the run gave any. Different slots may be filled from different threads.
  float* slot(std::size_t s) { return values_.get() + s * cells_; }
  void set_present(std::size_t s, bool present) { present_[s] = present; }

  // Takes slots 0 .. used-1 of the block in slot order as the next runs, on at most `jobs`
  // threads of the worker pool (0: one per core); the block is then free for the next runs.
  void take_block(std::size_t used, int jobs);

  // The summaries of every cell after the last block, on at most `jobs` threads (0: one per core).
  std::vector<CellSummary> summaries(int jobs) const;

 private:
  struct Sketches;
  class QuantileSelector;
  struct Moments {
    std::size_t count = 0, below = 0;
    double mean = 0, m2 = 0;
    void take(double v, double threshold);
  };
  void take_cells(std::size_t first, std::size_t last, std::size_t used);
  void summarise_cells(std::size_t first, std::size_t last, std::vector<CellSummary>& out) const;
  void summarise_cell(std::size_t c, const Moments& m, std::vector<float>& column, QuantileSelector& selector,
                      CellSummary& s) const;

  std::size_t cells_, block_runs_;
  bool exact_;
  std::size_t stored_ = 0;  // exact mode: runs stored so far
  std::unique_ptr<float[]> values_;
  std::vector<char> present_;
  std::vector<double> thresholds_;
  std::vector<Moments> moments_;  // sketch mode: per cell, in run order
  std::unique_ptr<Sketches> sketches_;
};

}  // namespace halveron::engine
