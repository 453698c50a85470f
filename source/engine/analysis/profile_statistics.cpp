#include "engine/analysis/profile_statistics.h"

#include <algorithm>
#include <boost/accumulators/accumulators.hpp>
#include <boost/accumulators/statistics/extended_p_square.hpp>
#include <boost/accumulators/statistics/stats.hpp>
#include <cmath>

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
  return low + (h - static_cast<double>(lo)) * (high - low);
}

}  // namespace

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
  values_.assign(block_runs_ * cells_, 0.0f);
  present_.assign(block_runs_, 0);
  thresholds_.resize(cells_, kNaN);
  count_.assign(cells_, 0);
  below_.assign(cells_, 0);
  mean_.assign(cells_, 0.0);
  m2_.assign(cells_, 0.0);
  if (!exact_) {
    sketches_ = std::make_unique<Sketches>();
    const std::vector<double> levels(kQuantileLevels.begin(), kQuantileLevels.end());
    sketches_->cell.assign(cells_, Sketch(acc::extended_p_square_probabilities = levels));
  }
}

ProfileStatistics::~ProfileStatistics() = default;

void ProfileStatistics::take_cells(std::size_t first, std::size_t last, std::size_t used) {
  for (std::size_t s = 0; s < used; ++s) {
    if (!present_[s]) continue;
    const float* row = slot(s);
    for (std::size_t c = first; c < last; ++c) {
      const double v = row[c];
      const double delta = v - mean_[c];
      ++count_[c];
      mean_[c] += delta / static_cast<double>(count_[c]);
      m2_[c] += delta * (v - mean_[c]);
      if (v < thresholds_[c]) ++below_[c];
      if (sketches_) sketches_->cell[c](v);
    }
  }
}

void ProfileStatistics::take_block(std::size_t used, int jobs) {
  used = std::min(used, block_runs_);
  for_pieces(cells_, jobs, [&](std::size_t first, std::size_t last) { take_cells(first, last, used); });
  if (exact_) {
    stored_ = used;
  } else {
    std::fill(present_.begin(), present_.end(), 0);
  }
}

void ProfileStatistics::summarise_cells(std::size_t first, std::size_t last, std::vector<CellSummary>& out) const {
  // The stored runs are rows of every cell; a few cells' columns are gathered at a time, so
  // each row is read in short contiguous pieces instead of once per cell.
  constexpr std::size_t kGathered = 32;
  std::vector<std::vector<float>> columns(kGathered);
  for (std::size_t c0 = first; c0 < last; c0 += kGathered) {
    const std::size_t c1 = std::min(last, c0 + kGathered);
    if (exact_) {
      for (auto& column : columns) column.clear();
      for (std::size_t r = 0; r < stored_; ++r) {
        if (!present_[r]) continue;
        const float* row = values_.data() + r * cells_;
        for (std::size_t c = c0; c < c1; ++c) columns[c - c0].push_back(row[c]);
      }
    }
    for (std::size_t c = c0; c < c1; ++c) summarise_cell(c, columns[c - c0], out[c]);
  }
}

void ProfileStatistics::summarise_cell(std::size_t c, std::vector<float>& column, CellSummary& s) const {
  s.count = count_[c];
  s.mean = count_[c] > 0 ? mean_[c] : kNaN;
  s.sd = count_[c] > 1 ? std::sqrt(m2_[c] / static_cast<double>(count_[c] - 1)) : (count_[c] == 1 ? 0.0 : kNaN);
  s.below = std::isnan(thresholds_[c]) || count_[c] == 0 ? kNaN : static_cast<double>(below_[c]) / static_cast<double>(count_[c]);
  if (exact_) {
    auto from = column.begin();
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
      s.quantile[q] = column.empty() ? kNaN : quantile_from(column, from, kQuantileLevels[q]);
    }
  } else {
    const auto& estimate = acc::extended_p_square(sketches_->cell[c]);
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) s.quantile[q] = count_[c] > 0 ? estimate[q] : kNaN;
  }
}

std::vector<CellSummary> ProfileStatistics::summaries(int jobs) const {
  std::vector<CellSummary> out(cells_);
  for_pieces(cells_, jobs, [&](std::size_t first, std::size_t last) { summarise_cells(first, last, out); });
  return out;
}

}  // namespace halveron::engine
