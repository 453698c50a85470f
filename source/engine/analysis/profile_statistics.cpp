#include "engine/analysis/profile_statistics.h"

#include <algorithm>
#include <boost/accumulators/accumulators.hpp>
#include <boost/accumulators/statistics/extended_p_square.hpp>
#include <boost/accumulators/statistics/stats.hpp>
#include <cmath>
#include <cstdint>

#include <sys/mman.h>

#include "engine/run/worker_pool.h"

namespace halveron::engine {

namespace acc = boost::accumulators;

namespace {
using Sketch = acc::accumulator_set<double, acc::stats<acc::tag::extended_p_square>>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}  // namespace

struct ProfileStatistics::Sketches {
  std::vector<Sketch> cell;
};

namespace {

// The runs' values are read a column at a time across every stored run: on large pages, each
// run is not a page of its own to look up. A hint only; memory not yet touched.
void prefer_large_pages(void* data, std::size_t bytes) {
  constexpr std::uintptr_t kPage = 4096;
  const auto from = (reinterpret_cast<std::uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
  const auto to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kPage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The quantile at level p from the order statistics at floor(h) and the one after it.
double interpolated(double h, std::size_t lo, std::size_t n, double low, double high) {
  if (lo + 1 >= n) return low;
  return low + (h - static_cast<double>(lo)) * (high - low);
}

// The quantile at level p, selecting only within [from, end), where the order statistic sought
// must lie; `from` moves up to it, so rising levels select in ever shorter ranges.
template <typename T>
double quantile_from(std::vector<T>& values, typename std::vector<T>::iterator& from, double p) {
  const double h = p * static_cast<double>(values.size() - 1);
  const auto lo = static_cast<std::size_t>(std::floor(h));
  auto at = values.begin() + static_cast<std::ptrdiff_t>(lo);
  std::nth_element(from, at, values.end());
  from = at;
  const double low = *at;
  if (lo + 1 >= values.size()) return low;
  const double high = static_cast<double>(*std::min_element(at + 1, values.end()));
  return interpolated(h, lo, values.size(), low, high);
}

}  // namespace

// The exact quantiles of a column at every level. The values are first spread over buckets by
// a map of their value that never decreases, so each bucket holds a contiguous run of ranks;
// the order statistics sought are then selected (std::nth_element) within their buckets only.
// The order statistics are those of a selection in the whole column, so the quantiles are too.
class ProfileStatistics::QuantileSelector {
 public:
  void quantiles(std::vector<float>& column, std::array<double, kQuantileLevels.size()>& out) {
    const std::size_t n = column.size();
    float lo = n > 0 ? column[0] : 0.0f, hi = lo;
    bool finite = true;
    for (float v : column) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      finite = finite && std::isfinite(v);
    }
    if (n < kFewValues || !finite || !(lo < hi)) {
      auto from = column.begin();
      for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
        out[q] = n == 0 ? std::numeric_limits<double>::quiet_NaN() : quantile_from(column, from, kQuantileLevels[q]);
      }
      return;
    }
    spread(column, lo, hi);
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
      const double h = kQuantileLevels[q] * static_cast<double>(n - 1);
      const auto r = static_cast<std::size_t>(std::floor(h));
      out[q] = interpolated(h, r, n, order_statistic(r), r + 1 < n ? order_statistic(r + 1) : 0.0);
    }
  }

 private:
  static constexpr std::size_t kFewValues = 32;

  void spread(const std::vector<float>& column, float lo, float hi) {
    const std::size_t n = column.size();
    const std::size_t buckets = std::clamp<std::size_t>(n / 4, 16, 4096);
    const double scale = static_cast<double>(buckets) / (static_cast<double>(hi) - static_cast<double>(lo));
    auto bucket = [&](float v) {
      return std::min(buckets - 1, static_cast<std::size_t>((static_cast<double>(v) - static_cast<double>(lo)) * scale));
    };
    start_.assign(buckets + 1, 0);
    for (float v : column) ++start_[bucket(v) + 1];
    for (std::size_t k = 1; k <= buckets; ++k) start_[k] += start_[k - 1];
    next_.assign(start_.begin(), start_.end() - 1);
    spread_.resize(n);
    for (float v : column) spread_[next_[bucket(v)]++] = v;
  }

  double order_statistic(std::size_t r) {
    const auto k = static_cast<std::size_t>(std::upper_bound(start_.begin(), start_.end(), r) - start_.begin()) - 1;
    const auto first = spread_.begin() + static_cast<std::ptrdiff_t>(start_[k]);
    const auto last = spread_.begin() + static_cast<std::ptrdiff_t>(start_[k + 1]);
    const auto at = spread_.begin() + static_cast<std::ptrdiff_t>(r);
    std::nth_element(first, at, last);
    return *at;
  }

  std::vector<float> spread_;
  std::vector<std::size_t> start_, next_;
};

double exact_quantile(std::vector<double>& values, double p) {
  if (values.empty()) return kNaN;
  auto from = values.begin();
  return quantile_from(values, from, p);
}

ProfileStatistics::ProfileStatistics(std::size_t cells, std::size_t runs, std::vector<double> thresholds, std::size_t budget)
    : cells_(cells), thresholds_(std::move(thresholds)) {
  const std::size_t per_run = std::max<std::size_t>(cells, 1) * sizeof(float);
  exact_ = runs <= budget / per_run;
  block_runs_ = exact_ ? std::max<std::size_t>(runs, 1) : std::max<std::size_t>(budget / per_run, 1);
  values_.reset(new float[block_runs_ * cells_]);  // every slot is written before it is read
  prefer_large_pages(values_.get(), block_runs_ * cells_ * sizeof(float));
  present_.assign(block_runs_, 0);
  thresholds_.resize(cells_, kNaN);
  if (!exact_) {
    moments_.assign(cells_, Moments{});
    sketches_ = std::make_unique<Sketches>();
    const std::vector<double> levels(kQuantileLevels.begin(), kQuantileLevels.end());
    sketches_->cell.assign(cells_, Sketch(acc::extended_p_square_probabilities = levels));
  }
}

ProfileStatistics::~ProfileStatistics() = default;

// Welford's update, in run order.
void ProfileStatistics::Moments::take(double v, double threshold) {
  const double delta = v - mean;
  ++count;
  mean += delta / static_cast<double>(count);
  m2 += delta * (v - mean);
  if (v < threshold) ++below;
}

void ProfileStatistics::take_cells(std::size_t first, std::size_t last, std::size_t used) {
  for (std::size_t s = 0; s < used; ++s) {
    if (!present_[s]) continue;
    const float* row = slot(s);
    for (std::size_t c = first; c < last; ++c) {
      moments_[c].take(row[c], thresholds_[c]);
      sketches_->cell[c](row[c]);
    }
  }
}

void ProfileStatistics::take_block(std::size_t used, int jobs) {
  used = std::min(used, block_runs_);
  if (exact_) {
    stored_ = used;  // taken when summarised, with the columns
    return;
  }
  for_pieces(cells_, jobs, [&](std::size_t first, std::size_t last) { take_cells(first, last, used); });
  std::fill(present_.begin(), present_.end(), 0);
}

void ProfileStatistics::summarise_cells(std::size_t first, std::size_t last, std::vector<CellSummary>& out) const {
  // The stored runs are rows of every cell; a few cells' columns are gathered at a time, so
  // each row is read in short contiguous pieces instead of once per cell, and their moments
  // are taken on the way, in run order.
  constexpr std::size_t kGathered = 64;
  std::vector<std::vector<float>> columns(kGathered);
  std::array<Moments, kGathered> gathered;
  QuantileSelector selector;
  for (std::size_t c0 = first; c0 < last; c0 += kGathered) {
    const std::size_t c1 = std::min(last, c0 + kGathered);
    if (!exact_) {
      for (std::size_t c = c0; c < c1; ++c) summarise_cell(c, moments_[c], columns[0], selector, out[c]);
      continue;
    }
    gathered.fill({});
    for (auto& column : columns) column.clear();
    for (std::size_t r = 0; r < stored_; ++r) {
      if (!present_[r]) continue;
      const float* row = values_.get() + r * cells_;
      for (std::size_t c = c0; c < c1; ++c) {
        columns[c - c0].push_back(row[c]);
        gathered[c - c0].take(row[c], thresholds_[c]);
      }
    }
    for (std::size_t c = c0; c < c1; ++c) summarise_cell(c, gathered[c - c0], columns[c - c0], selector, out[c]);
  }
}

void ProfileStatistics::summarise_cell(std::size_t c, const Moments& m, std::vector<float>& column,
                                       QuantileSelector& selector, CellSummary& s) const {
  s.count = m.count;
  s.mean = m.count > 0 ? m.mean : kNaN;
  s.sd = m.count > 1 ? std::sqrt(m.m2 / static_cast<double>(m.count - 1)) : (m.count == 1 ? 0.0 : kNaN);
  s.below = std::isnan(thresholds_[c]) || m.count == 0 ? kNaN : static_cast<double>(m.below) / static_cast<double>(m.count);
  if (exact_) {
    selector.quantiles(column, s.quantile);
  } else {
    const auto& estimate = acc::extended_p_square(sketches_->cell[c]);
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) s.quantile[q] = m.count > 0 ? estimate[q] : kNaN;
  }
}

std::vector<CellSummary> ProfileStatistics::summaries(int jobs) const {
  std::vector<CellSummary> out(cells_);
  for_pieces(cells_, jobs, [&](std::size_t first, std::size_t last) { summarise_cells(first, last, out); });
  return out;
}

}  // namespace halveron::engine
