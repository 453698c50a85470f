/*
 * Ranks the input parameters of a model by how strongly they move its outputs, with Morris or
 * Sobol indices. The study overload makes one unchanged run to check the deck and learn the
 * junction counts, then wraps the study in StudyModel and calls the general overload. That one
 * builds the sampling plan, has the model fill a table of outputs, and computes indices for one
 * output at a time. A failed run is a row left at NaN, and the whole trajectory or sample it
 * belongs to is dropped. The row order of the plan is therefore shared by the plan, the model and
 * the index code.
 */
#include "engine/analysis/global_sensitivity.h"

#include <algorithm>
#include <boost/random/mersenne_twister.hpp>
#include <boost/random/seed_seq.hpp>
#include <boost/random/uniform_int_distribution.hpp>
#include <cmath>
#include <limits>
#include <numeric>

#include "engine/analysis/profile_statistics.h"
#include "graphics/plot_records.h"

namespace halveron::engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kConfidence = 0.95;

// The outputs of every run, row by row, and whether each run ended cleanly.
struct Outputs {
  std::size_t per_run = 0;
  std::vector<float> values;
  // Rows are runs: with 3 outputs per run, output 1 of run 2 is element 7.
  float at(std::size_t run, std::size_t k) const { return values[run * per_run + k]; }
  // The first value speaks for the whole row, so a model must write either a complete row or
  // nothing, and per_run must be at least 1.
  bool ok(std::size_t run) const { return !std::isnan(values[run * per_run]); }
};

// The rows [first, first + count) all ran cleanly.
bool all_ok(const Outputs& y, std::size_t first, std::size_t count) {
  for (std::size_t r = first; r < first + count; ++r) {
    if (!y.ok(r)) return false;
  }
  return true;
}

// ---- Morris ----

void morris_indices(const Outputs& y, const SensitivityPlan& plan, std::size_t np, std::size_t k, OutputIndices& out,
                    std::size_t& used) {
  std::vector<std::vector<double>> effects(np);
  // A trajectory is a start point followed by one move per row, np + 1 rows in all.
  const std::size_t rows = np + 1;
  used = 0;
  for (std::size_t first = 0; first < plan.points.runs; first += rows) {
    // A failed run breaks the differences on both sides of it, so the whole trajectory is dropped
    // and each parameter keeps the same number of effects as there are usable moves of it.
    if (!all_ok(y, first, rows)) continue;
    ++used;
    for (std::size_t m = 1; m < rows; ++m) {
      const MorrisMove& move = plan.moves[first + m];
      // The effect is the change from the row before, divided by the signed or unsigned step the
      // plan recorded. The first row has no predecessor, hence m starts at 1. Converting to double
      // first keeps the difference from being rounded to float.
      effects[move.parameter].push_back((static_cast<double>(y.at(first + m, k)) - y.at(first + m - 1, k)) / move.step);
    }
  }
  out.parameters.assign(np, ParameterIndices{});
  for (std::size_t p = 0; p < np; ++p) {
    const std::vector<double>& e = effects[p];
    ParameterIndices& i = out.parameters[p];
    if (e.empty()) continue;
    double sum = 0, absolute = 0;
    for (double v : e) {
      sum += v;
      absolute += std::fabs(v);
    }
    // Opposite effects cancel in mu but not in mu_star: 2 and -2 give mu 0, mu_star 2 and sigma
    // 2.83. One effect alone has no spread, so sigma is then 0 rather than 0/0.
    i.mu = sum / static_cast<double>(e.size());
    i.mu_star = absolute / static_cast<double>(e.size());
    double squares = 0;
    for (double v : e) squares += (v - i.mu) * (v - i.mu);
    i.sigma = e.size() > 1 ? std::sqrt(squares / static_cast<double>(e.size() - 1)) : 0.0;
  }
}

// ---- Sobol ----

// One output's values over the samples whose runs all ended cleanly, centred on their mean.
struct SobolColumns {
  std::vector<double> a, b;
  std::vector<std::vector<double>> ab, ba;  // per parameter
};

SobolColumns sobol_columns(const Outputs& y, const std::vector<std::size_t>& samples, std::size_t np, bool second_order,
                           std::size_t k) {
  // Row layout of one sample: a, b, then np rows for ab and, with second order, np rows for ba.
  // With 3 parameters and second order that is 8 rows, so sample 2 starts at row 16 and its ba
  // values are rows 21 to 23.
  const std::size_t rows = second_order ? 2 * np + 2 : np + 2;
  SobolColumns c;
  c.ab.assign(np, {});
  if (second_order) c.ba.assign(np, {});
  double mean = 0;
  // Only the a and b rows enter the mean, which is why the divisor is twice the number of samples.
  for (std::size_t j : samples) mean += static_cast<double>(y.at(j * rows, k)) + y.at(j * rows + 1, k);
  mean /= 2.0 * static_cast<double>(samples.size());
  for (std::size_t j : samples) {
    const std::size_t first = j * rows;
    // Centring keeps a large common offset out of the products in sobol_estimate, where it would
    // add sampling noise to the indices.
    c.a.push_back(y.at(first, k) - mean);
    c.b.push_back(y.at(first + 1, k) - mean);
    for (std::size_t i = 0; i < np; ++i) {
      c.ab[i].push_back(y.at(first + 2 + i, k) - mean);
      if (second_order) c.ba[i].push_back(y.at(first + 2 + np + i, k) - mean);
    }
  }
  return c;
}

struct SobolEstimate {
  double variance = 0;
  std::vector<double> s1, st, s2;  // s2: P x P with second order
};

// Saltelli (2010) first order, Jansen total, Saltelli (2002) second order, over the samples
// `pick` of the columns. An output that does not vary is explained by no parameter: all 0.
SobolEstimate sobol_estimate(const SobolColumns& c, const std::vector<std::uint32_t>& pick) {
  const std::size_t np = c.ab.size();
  const auto n = static_cast<double>(pick.size());
  SobolEstimate e;
  e.s1.assign(np, 0.0);
  e.st.assign(np, 0.0);
  double sum = 0, squares = 0;
  for (std::uint32_t j : pick) {
    sum += c.a[j] + c.b[j];
    squares += c.a[j] * c.a[j] + c.b[j] * c.b[j];
  }
  // The a and b values are pooled as 2n values. Rounding can take the difference slightly below
  // zero for a constant output, so it is held at 0.
  e.variance = std::max(0.0, (squares - sum * sum / (2 * n)) / (2 * n - 1));
  // The matrix stays empty without second order, and callers can tell the two cases apart by that.
  // Its diagonal is NaN, since a parameter has no interaction with itself.
  if (!c.ba.empty()) e.s2.assign(np * np, kNaN);
  // Returning here avoids dividing by zero; s1 and st are already 0.
  if (e.variance <= 0) {
    for (std::size_t i = 0; i < np && !c.ba.empty(); ++i) {
      for (std::size_t k = 0; k < np; ++k) e.s2[i * np + k] = i == k ? kNaN : 0.0;
    }
    return e;
  }
  for (std::size_t i = 0; i < np; ++i) {
    double first = 0, total = 0;
    for (std::uint32_t j : pick) {
      const double d = c.ab[i][j] - c.a[j];
      first += c.b[j] * d;
      total += d * d;
    }
    // Indices are not clamped to 0..1. With a = (1, -1), b = (-1, 1) and ab = (-1, 1), the
    // variance is 4/3, the first sum is 4 and the total sum 8, so both indices come out as 1.5.
    e.s1[i] = first / n / e.variance;
    e.st[i] = total / (2 * n) / e.variance;
  }
  for (std::size_t i = 0; i < np && !c.ba.empty(); ++i) {
    for (std::size_t k = i + 1; k < np; ++k) {
      double joint = 0;
      for (std::uint32_t j : pick) joint += c.ba[i][j] * c.ab[k][j] - c.a[j] * c.b[j];
      // The separate first-order shares are subtracted from the joint one, so this loop can only
      // run once s1 is complete. The value is stored on both sides of the diagonal.
      e.s2[i * np + k] = e.s2[k * np + i] = joint / n / e.variance - e.s1[i] - e.s1[k];
    }
  }
  return e;
}

// The bootstrap's resamples of the samples 0..n-1, the same for every output.
std::vector<std::vector<std::uint32_t>> resamples(std::size_t n, std::size_t count, std::uint64_t seed) {
  // The seed is split into two 32-bit words because seed_seq works on 32-bit values; all 64 bits
  // count. The constants are part of the seeding, so changing them changes every interval.
  boost::random::seed_seq seq{static_cast<std::uint32_t>(seed), static_cast<std::uint32_t>(seed >> 32), 1u, 0x47534131u};
  boost::random::mt19937_64 rng(seq);
  // Both ends are inclusive. With n = 0 the upper end would wrap round, so callers must pass at
  // least one sample.
  boost::random::uniform_int_distribution<std::uint32_t> draw(0, static_cast<std::uint32_t>(n - 1));
  std::vector<std::vector<std::uint32_t>> out(count, std::vector<std::uint32_t>(n));
  for (std::vector<std::uint32_t>& r : out) {
    for (std::uint32_t& j : r) j = draw(rng);
  }
  return out;
}

// The percentile interval of one index over the resamples.
void interval(std::vector<double>& values, double& low, double& high) {
  // For 95 % these are the 0.025 and 0.975 quantiles.
  low = exact_quantile(values, (1 - kConfidence) / 2);
  high = exact_quantile(values, (1 + kConfidence) / 2);
}

void sobol_indices(const SobolColumns& c, const std::vector<std::vector<std::uint32_t>>& boot, OutputIndices& out) {
  const std::size_t np = c.ab.size();
  // Picks every sample once, so the point estimate and the resampled ones share the same code. The
  // numbers are positions in the columns, not sample numbers of the plan: if samples 0, 2 and 3
  // ran cleanly, position 1 is sample 2.
  std::vector<std::uint32_t> all(c.a.size());
  std::iota(all.begin(), all.end(), 0u);
  const SobolEstimate e = sobol_estimate(c, all);
  out.variance = e.variance;
  out.second_order = e.s2;
  out.parameters.assign(np, ParameterIndices{});
  std::vector<std::vector<double>> s1(np), st(np);
  for (const std::vector<std::uint32_t>& pick : boot) {
    // A pick takes a sample's a, b, ab and ba values together, which keeps the dependence between
    // them in each resample.
    const SobolEstimate r = sobol_estimate(c, pick);
    for (std::size_t i = 0; i < np; ++i) {
      s1[i].push_back(r.s1[i]);
      st[i].push_back(r.st[i]);
    }
  }
  for (std::size_t i = 0; i < np; ++i) {
    ParameterIndices& p = out.parameters[i];
    p.s1 = e.s1[i];
    p.st = e.st[i];
    interval(s1[i], p.s1_low, p.s1_high);
    interval(st[i], p.st_low, p.st_high);
  }
}

void sobol_outputs(const Outputs& y, const SensitivityRequest& request, SensitivityResult& res) {
  const std::size_t np = request.distributions.parameters.size();
  const std::size_t rows = request.second_order ? 2 * np + 2 : np + 2;
  std::vector<std::size_t> samples;
  // The quotient is the number of runs, so j covers each block of rows once.
  for (std::size_t j = 0; j * rows < y.values.size() / y.per_run; ++j) {
    if (all_ok(y, j * rows, rows)) samples.push_back(j);
  }
  res.samples_used = samples.size();
  // Too few samples for a variance; the caller sees samples_used below 2 and ends with
  // too_many_failures.
  if (samples.size() < 2) return;
  // Drawn once for all outputs, which saves time and makes their intervals comparable.
  const auto boot = resamples(samples.size(), request.bootstrap, request.seed);
  for (std::size_t k = 0; k < y.per_run; ++k) {
    OutputIndices& out = res.outputs[k];
    sobol_indices(sobol_columns(y, samples, np, request.second_order, k), boot, out);
  }
}

// The variance of one output over the runs that ended cleanly (Morris: the trajectories' points).
double output_variance(const Outputs& y, std::size_t k) {
  double sum = 0, squares = 0, n = 0;
  for (std::size_t r = 0; r * y.per_run < y.values.size(); ++r) {
    if (!y.ok(r)) continue;
    const double v = y.at(r, k);
    sum += v;
    squares += v * v;
    n += 1;
  }
  // The sample variance, held at 0 against rounding; fewer than two clean runs also give 0.
  return n > 1 ? std::max(0.0, (squares - sum * sum / n) / (n - 1)) : 0.0;
}

// Keeps the run counts, seed and codes gathered so far but drops the outputs, so a stopped result
// never shows partial indices.
SensitivityResult stopped(SensitivityResult res, AnalysisStatus status, std::string message) {
  res.status = status;
  res.message = std::move(message);
  res.outputs.clear();
  return res;
}

// ---- the deck as a model ----

RunOptions quiet_options() {
  RunOptions o;
  o.switches.listflag = o.switches.rptiflag = o.switches.rptlflag = o.switches.rptfflag = false;
  return o;
}

// The study's runs as outputs: its DO minimum, or the record at every junction of every unit.
class StudyModel final : public SensitivityModel {
 public:
  // The study and the codes are held by reference and must outlive the model; the junction counts
  // are its own copy.
  StudyModel(const Study& study, const UnitCodes& codes, int quantity, std::vector<int> points)
      : study_(study), codes_(codes), quantity_(quantity), points_(std::move(points)) {
    for (int p : points_) junctions_ += static_cast<std::size_t>(p);
  }

  std::size_t outputs() const override { return quantity_ == kDoMinimumQuantity ? 1 : junctions_; }

  std::size_t evaluate(const SampleMatrix& points, std::span<float> out, int jobs, const Progress& progress) override {
    auto changes_of = [&](std::size_t i) {
      std::vector<double> row(points.parameters);
      for (std::size_t k = 0; k < points.parameters; ++k) row[k] = points.at(i, k);
      return codes_.changes(row);
    };
    auto consume = [&](std::size_t i, StudyRun& r) {
      // Run i writes only its own stretch of outputs() floats, so no two runs touch the same
      // elements.
      float* row = out.data() + i * outputs();
      if (!r.ok) return;
      // All units are checked before anything is written. A run whose junction count differs from
      // the unchanged run cannot be lined up with it, and it counts as failed because its row
      // stays NaN.
      for (std::size_t u = 0; u < points_.size(); ++u)
        if (r.units[u].profiles.points != points_[u]) return;
      if (quantity_ == kDoMinimumQuantity) {
        row[0] = r.minimum_do.at.value;
        return;
      }
      for (std::size_t u = 0; u < points_.size(); ++u) {
        // Units lie one after another: with 20 and 30 junctions, the first fills 0 to 19 and the
        // second 20 to 49. copy_n returns the position after the last value, where the next unit
        // begins.
        row = std::copy_n(r.units[u].profiles.record[static_cast<std::size_t>(quantity_)].begin(), points_[u], row);
      }
    };
    return run_study_parallel(study_, points.runs, jobs, quiet_options(), changes_of, consume, progress);
  }

 private:
  const Study& study_;
  const UnitCodes& codes_;
  int quantity_;
  std::vector<int> points_;
  std::size_t junctions_ = 0;
};

}  // namespace

std::string_view method_name(SensitivityMethod method) {
  return method == SensitivityMethod::morris ? "morris" : "sobol";
}

std::vector<std::size_t> SensitivityResult::ranking(const OutputIndices& output) const {
  std::vector<std::size_t> order(output.parameters.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  auto key = [&](std::size_t p) {
    const ParameterIndices& i = output.parameters[p];
    return method == SensitivityMethod::morris ? i.mu_star : i.st;
  };
  // Largest first; stable, so equal parameters keep the order of the request. Total indices 0.2,
  // 0.7 and 0.2 give the order 1, 0, 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
  return order;
}

const OutputIndices* SensitivityResult::headline() const {
  const OutputIndices* best = nullptr;
  for (const OutputIndices& o : outputs) {
    // The strict comparison keeps the first of equal outputs. With no outputs, as after a stop,
    // the result is null, and the pointer is valid only while outputs is unchanged.
    if (best == nullptr || o.variance > best->variance) best = &o;
  }
  return best;
}

SensitivityResult analyse_sensitivity(SensitivityModel& model, const SensitivityRequest& request, const Progress& progress) {
  SensitivityResult res;
  res.method = request.method;
  res.seed = request.seed;
  res.quantity = request.quantity;
  // Zero runs in the request selects the default of the method: trajectories for Morris, samples
  // for Sobol.
  res.samples = request.runs != 0 ? request.runs : request.method == SensitivityMethod::morris ? kDefaultTrajectories : kDefaultSobolSamples;
  for (const UncertainParameter& p : request.distributions.parameters) res.codes.push_back(p.code);
  if (std::string problem = request_problem(request); !problem.empty()) return stopped(res, AnalysisStatus::bad_request, problem);

  const SensitivityPlan plan = sensitivity_plan(request);
  Outputs y;
  y.per_run = model.outputs();
  // Filling with NaN beforehand is what lets ok recognise runs that failed or were never made.
  y.values.assign(plan.points.runs * y.per_run, std::numeric_limits<float>::quiet_NaN());
  res.runs_made = model.evaluate(plan.points, y.values, request.jobs, progress);
  for (std::size_t r = 0; r < res.runs_made; ++r) res.runs_failed += !y.ok(r);
  // An incomplete table would bias the indices, so a cancelled study returns before any are
  // computed.
  if (res.runs_made < plan.points.runs) {
    return stopped(res, AnalysisStatus::cancelled,
                   "cancelled after " + std::to_string(res.runs_made) + " of " + std::to_string(plan.points.runs) + " runs");
  }
  res.outputs.assign(y.per_run, OutputIndices{});
  const std::size_t np = plan.points.parameters;
  for (std::size_t k = 0; k < y.per_run; ++k) {
    if (request.method == SensitivityMethod::morris) morris_indices(y, plan, np, k, res.outputs[k], res.samples_used);
    // For Sobol this is a first value: sobol_outputs replaces it with the variance of the samples
    // it used, so it has to run afterwards.
    res.outputs[k].variance = output_variance(y, k);
  }
  if (request.method == SensitivityMethod::sobol) sobol_outputs(y, request, res);
  // More than half failed is too many: 51 of 100 stops here, 50 does not, provided that two whole
  // trajectories or samples remain. One failed run can cost several, since it takes its whole
  // block with it.
  if (res.runs_failed * 2 > res.runs_made || res.samples_used < 2) {
    return stopped(res, AnalysisStatus::too_many_failures,
                   std::to_string(res.runs_failed) + " of " + std::to_string(res.runs_made) + " runs ended with errors");
  }
  res.status = AnalysisStatus::ok;
  return res;
}

SensitivityResult analyse_sensitivity(const Study& study, const SensitivityRequest& request, const Progress& progress) {
  SensitivityResult res;
  res.method = request.method;
  res.seed = request.seed;
  res.quantity = request.quantity;
  // Checked here as well as in the general overload, so that a bad request costs no model run.
  if (std::string problem = request_problem(request); !problem.empty()) return stopped(res, AnalysisStatus::bad_request, problem);
  std::vector<std::string> codes;
  for (const UncertainParameter& p : request.distributions.parameters) codes.push_back(p.code);
  UnitCodes unit_codes;
  if (std::string error; !study.unit_codes(codes, unit_codes, error)) return stopped(res, AnalysisStatus::bad_request, error);
  // An empty change list runs the decks as they stand. The same quiet options serve the later
  // runs.
  const StudyRun base = study.run({}, thread_runner(), quiet_options());
  res.runs_made = 1;
  if (const int failed = base.failed_unit(); failed >= 0) {
    const RunResult& f = base.units[static_cast<std::size_t>(failed)];
    const std::string why = f.messages.empty() ? std::string("the deck's own run ended with errors") : f.messages.front().text;
    return stopped(res, AnalysisStatus::deck_fails, study.single_deck() ? why : study.unit(failed).name + ": " + why);
  }
  // A missing minimum would otherwise be read as a value in every run.
  if (request.quantity == kDoMinimumQuantity && !base.minimum_do.found) {
    const char* what = study.single_deck() ? "the deck does not model" : "no deck of the study models";
    return stopped(res, AnalysisStatus::bad_request, std::string(what) + " dissolved oxygen: choose a record as the quantity");
  }
  std::vector<int> points;
  for (const RunResult& r : base.units) points.push_back(r.profiles.points);
  StudyModel model(study, unit_codes, request.quantity, points);
  // This replaces the whole of res, including the count of 1 set above, so the unchanged run is
  // added again afterwards. Points is passed as a copy because the labelling below still needs it.
  res = analyse_sensitivity(model, request, progress);
  res.runs_made += 1;
  const RunResult& first = base.units.front();
  res.title = first.title;
  if (request.quantity == kDoMinimumQuantity) {
    res.quantity_name = "do_minimum";
    res.unit = "mg/L";
  } else {
    res.quantity_name = quantity_name(request.quantity);
    res.unit = quantity_unit(request.quantity, first.cons_code);
  }
  res.deck_column = study.several_members();
  res.reach_column = study.has_reaches();
  for (const StudyUnit& u : study.units()) {
    res.unit_names.push_back(u.name);
    res.unit_decks.push_back(study.members()[static_cast<std::size_t>(u.member)].name);
    res.unit_reaches.push_back(u.reach_name);
  }
  // Labels the outputs in the order in which StudyModel wrote them, unit by unit. Junctions count
  // from 1 but the miles from 0. The test against the size ends the loop at once when the analysis
  // stopped and cleared its outputs.
  std::size_t k = 0;
  for (std::size_t u = 0; u < base.units.size() && request.quantity != kDoMinimumQuantity; ++u) {
    for (int j = 1; j <= points[u] && k < res.outputs.size(); ++j, ++k) {
      res.outputs[k].unit = static_cast<int>(u);
      res.outputs[k].junction = j;
      res.outputs[k].river_mile = base.units[u].profiles.mile[static_cast<std::size_t>(j - 1)];
    }
  }
  return res;
}

SensitivityResult analyse_sensitivity(const Deck& deck, const SensitivityRequest& request, const Progress& progress) {
  // The temporary study lives until the call returns, which is long enough for the references held
  // inside it.
  return analyse_sensitivity(Study::of_deck(deck), request, progress);
}

}  // namespace halveron::engine
