/*
 * Runs a river model many times with varied parameters and turns the outputs into statistics per
 * quantity and junction, for the lowest dissolved oxygen and for DO standards. analyse_uncertainty
 * checks the request and makes an unchanged base run, whose results fix the Layout: where each
 * unit's cells and standards sit in study-wide arrays. Then either monte_carlo feeds sampled runs
 * through ProfileStatistics, or first_order works from two runs per parameter around the means.
 * Both rely on the Layout's cell order, so the code that writes cells and the code that reads them
 * must change together.
 */
#include "engine/analysis/uncertainty_analysis.h"
#include "graphics/plot_records.h"

#include <algorithm>
#include <boost/math/distributions/normal.hpp>
#include <cmath>
#include <limits>
#include <variant>

namespace halveron::engine {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kNaN32 = std::numeric_limits<float>::quiet_NaN();
// Tied to the 32-bit shift in outcome_of; a higher limit needs a wider below_standard.
constexpr std::size_t kMaxDoStandards = 32;  // one bit each in a run's outcome

struct QuantityInfo {
  int record;
  const char* name;
  const char* unit;  // empty: the deck's conservative code
};

// The concentrations the constituent groups model, by plot record.
constexpr QuantityInfo kQuantities[] = {
    {1, "temperature", "deg C"},      {2, "salinity", "ppt"},           {3, "total_dissolved_solids", "mg/L"},
    {4, "conservative", ""},          {5, "dissolved_oxygen", "mg/L"},   {6, "cbod", "mg/L"},
    {8, "nbod", "mg/L"},              {9, "ammonia_nitrogen", "mg/L"},   {10, "nitrate_nitrogen", "mg/L"},
    {12, "chloride", "mg/L"},         {13, "sulfate", "mg/L"},
};

// What every run of one unit is summarised by: the quantities, their cells, the DO standards.
struct UnitLayout {
  // The order here is the order of the unit's cells: junction j of records[q] is cell first_cell +
  // q * points + (j - 1) of the study.
  std::vector<int> records;
  int points = 0;
  bool has_do = false;
  std::vector<Standard> do_standards;
  std::size_t first_standard = 0;  // its first DO standard's place among the study's
  std::vector<bool> fixed_do;      // per junction 1..points, at [j - 1]
  std::size_t first_cell = 0;      // its first cell's place among the study's
  std::size_t cells() const { return records.size() * static_cast<std::size_t>(points); }
};

// Units stand in the order of the base runs, and their cells and standards follow one another
// without gaps, so an offset plus a local index finds either in the study's arrays.
struct Layout {
  std::vector<UnitLayout> units;
  std::vector<double> thresholds;  // per cell of the study
  std::size_t cells = 0;
  std::size_t standards = 0;
};

// Lays out one unit from its base run and appends its cells to the study's `thresholds`. Units
// must be laid out in order, since the present length of `thresholds` and `standards_before`
// become this unit's offsets.
UnitLayout unit_layout(const UncertaintyRequest& request, const std::vector<Standard>& standards, const RunResult& base,
                       std::size_t standards_before, std::vector<double>& thresholds) {
  UnitLayout l;
  l.records = modelled_records(base.modelled);
  // The extra record is added only when it is a valid record not already listed, so no quantity
  // gets two sets of cells.
  if (request.extra_record >= 1 && request.extra_record <= kRecords &&
      std::find(l.records.begin(), l.records.end(), request.extra_record) == l.records.end()) {
    l.records.push_back(request.extra_record);
  }
  l.points = base.profiles.points;
  l.has_do = base.modelled[static_cast<std::size_t>(graphics::plot_record_row(graphics::record::dissolved_oxygen).modelled)];
  l.fixed_do.assign(static_cast<std::size_t>(l.points), false);
  for (int j : base.fixed_do_junctions) {
    if (j >= 1 && j <= l.points) l.fixed_do[static_cast<std::size_t>(j - 1)] = true;
  }
  for (const Standard& s : standards) {
    // The limit counts the standards of the units before this one: with 30 taken already, this
    // unit keeps its first two and the rest get no bit.
    if (s.record == graphics::record::dissolved_oxygen && standards_before + l.do_standards.size() < kMaxDoStandards)
      l.do_standards.push_back(s);
  }
  l.first_standard = standards_before;
  // Must be read before the resize below, while the length still marks the end of the previous
  // unit's cells.
  l.first_cell = thresholds.size();
  // NaN means no threshold, and it stays so for every cell except those of dissolved oxygen.
  thresholds.resize(thresholds.size() + l.cells(), kNaN);
  const std::vector<double> at = junction_standards(base.profiles, l.do_standards, graphics::record::dissolved_oxygen);
  for (std::size_t q = 0; q < l.records.size(); ++q) {
    if (l.records[q] == graphics::record::dissolved_oxygen) {
      std::copy(at.begin(), at.end(), thresholds.begin() + static_cast<std::ptrdiff_t>(l.first_cell + q * at.size()));
    }
  }
  return l;
}

Layout layout_for(const UncertaintyRequest& request, const std::vector<RunResult>& bases) {
  Layout l;
  for (std::size_t u = 0; u < bases.size(); ++u) {
    // An empty unit_standards means one list shared by all units; otherwise analyse_uncertainty
    // has already checked that there is one list per unit.
    const std::vector<Standard>& standards = request.unit_standards.empty() ? request.standards : request.unit_standards[u];
    l.units.push_back(unit_layout(request, standards, bases[u], l.standards, l.thresholds));
    l.standards += l.units.back().do_standards.size();
  }
  l.cells = l.thresholds.size();
  return l;
}

// The lowest DO of the junctions whose DO is not fixed, within the standard's reach when one
// is given; NaN when no such junction lies in it.
MinimumDo lowest_free_do(const RunResult& r, const UnitLayout& l, const Standard* within = nullptr) {
  MinimumDo low{kNaN32, 0, kNaN32};
  for (int j = 1; j <= std::min(r.profiles.points, l.points); ++j) {
    if (l.fixed_do[static_cast<std::size_t>(j - 1)] || (within != nullptr && !within->covers(r.profiles.value(0, j)))) continue;
    const float v = r.profiles.value(graphics::record::dissolved_oxygen, j);
    // The negated comparison is true while low.value is NaN, so the first free junction is taken.
    // On a tie the earlier junction stays.
    if (!(low.value <= v)) low = {v, j, r.profiles.mile[static_cast<std::size_t>(j - 1)]};
  }
  return low;
}

// The study's lowest free DO over the units that model DO (the only unit when none does), and
// the unit where it lies.
std::pair<MinimumDo, int> study_lowest_do(const StudyRun& r, const Layout& l) {
  // With no unit modelling DO, `any` stays false and no unit is skipped, so the search still has a
  // result to give.
  bool any = false;
  for (const UnitLayout& u : l.units) any = any || u.has_do;
  std::pair<MinimumDo, int> low{{kNaN32, 0, kNaN32}, 0};
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    if (any && !l.units[u].has_do) continue;
    const MinimumDo m = lowest_free_do(r.units[u], l.units[u]);
    // A unit whose minimum is NaN cannot displace a number already found, because the comparison
    // with NaN is false. Equal minima leave the earlier unit in place.
    if (std::isnan(low.first.value) || m.value < low.first.value) low = {m, static_cast<int>(u)};
  }
  return low;
}

// NaN when no free junction lies in the reach, which outcome_of then does not count as below the
// standard.
double reach_minimum(const RunResult& r, const UnitLayout& l, const Standard& s) { return lowest_free_do(r, l, &s).value; }

// Runs of an analysis keep no report, so they skip formatting its sections too.
RunOptions quiet_options() {
  RunOptions o;
  o.switches.listflag = o.switches.rptiflag = o.switches.rptlflag = o.switches.rptfflag = false;
  return o;
}

// Codes keep the order of the parameters, which is also the order of the columns in a sample row,
// so a row's values meet the right codes.
std::vector<std::string> codes_of(const ParameterDistributions& distributions) {
  std::vector<std::string> codes;
  for (const UncertainParameter& p : distributions.parameters) codes.push_back(p.code);
  return codes;
}

// Reduces one run to what is kept of it after its profiles are gone: whether it worked, its lowest
// DO and where that lies, and one bit per standard missed. A run that is not ok returns early,
// before its DO fields are set.
RunOutcome outcome_of(const StudyRun& r, const Layout& l) {
  RunOutcome o;
  o.made = true;
  o.ok = r.ok && r.units.size() == l.units.size();
  // A run must have as many junctions as the base run in every unit, because fill_slot copies by
  // the base run's counts and offsets. `o.ok` in the loop condition keeps r.units from being
  // indexed when the unit counts differ.
  for (std::size_t u = 0; o.ok && u < l.units.size(); ++u) o.ok = r.units[u].profiles.points == l.units[u].points;
  if (!o.ok) return o;
  const auto [m, unit] = study_lowest_do(r, l);
  o.do_minimum = m.value;
  o.do_minimum_mile = m.mile;
  o.do_minimum_unit = unit;
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    const UnitLayout& ul = l.units[u];
    for (std::size_t k = 0; k < ul.do_standards.size(); ++k) {
      if (reach_minimum(r.units[u], ul, ul.do_standards[k]) < ul.do_standards[k].value)
        o.below_standard |= std::uint32_t{1} << (ul.first_standard + k);
    }
  }
  return o;
}

// Lists the quantities unit by unit in the order of the layout's records. monte_carlo hands out
// the cell summaries by walking this list, so the order must stay the same as that of the cells.
std::vector<QuantityStatistics> quantities_of(const Layout& l, const std::vector<RunResult>& bases) {
  std::vector<QuantityStatistics> out;
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    const RunResult& base = bases[u];
    const std::vector<int> modelled = modelled_records(base.modelled);
    for (int record : l.units[u].records) {
      QuantityStatistics q;
      q.unit_index = static_cast<int>(u);
      q.record = record;
      q.name = quantity_name(record);
      q.unit = quantity_unit(record, base.cons_code);
      // False only for a record that is in the layout because the request added it and the unit
      // does not model it.
      q.modelled = std::find(modelled.begin(), modelled.end(), record) != modelled.end();
      for (int j = 1; j <= l.units[u].points; ++j) q.base.push_back(base.profiles.value(record, j));
      out.push_back(std::move(q));
    }
  }
  return out;
}

// Takes the values by copy because exact_quantile reorders them; callers' vectors may be aligned
// with other columns, as `minimum` is in monte_carlo.
DistributionSummary summary_of(std::vector<double> values) {
  DistributionSummary s;
  if (values.empty()) {
    s.mean = s.sd = kNaN;
    s.quantile.fill(kNaN);
    return s;
  }
  double sum = 0;
  for (double v : values) sum += v;
  s.mean = sum / static_cast<double>(values.size());
  double squares = 0;
  for (double v : values) squares += (v - s.mean) * (v - s.mean);
  // Divides by n - 1 as ProfileStatistics does: 4, 6 and 8 have mean 6 and squares summing to 8,
  // so the SD is 2. A single value has SD 0.
  s.sd = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
  for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) s.quantile[q] = exact_quantile(values, kQuantileLevels[q]);
  return s;
}

// Returns false so that a function reporting success as a bool can stop with one return statement.
bool stop_early(UncertaintyResult& res, AnalysisStatus why, std::string message) {
  res.status = why;
  res.message = std::move(message);
  return false;
}

void count_failures(UncertaintyResult& res) {
  res.runs_made = res.runs_failed = 0;
  for (const RunOutcome& o : res.outcomes) {
    // The flags add as 0 or 1. Only runs that were made can count as failed, so a cancelled
    // analysis is judged on the runs it got through.
    res.runs_made += o.made;
    res.runs_failed += o.made && !o.ok;
  }
  // More than half must fail: 5 of 10 passes and 6 of 10 does not. With no runs made, 0 > 0 is
  // false.
  if (res.runs_failed * 2 > res.runs_made) {
    stop_early(res, AnalysisStatus::too_many_failures,
               std::to_string(res.runs_failed) + " of " + std::to_string(res.runs_made) + " runs ended with errors");
  }
}

// ---- Monte Carlo and Latin hypercube ----

void fill_slot(float* slot, const StudyRun& r, const Layout& l) {
  // Writes every cell of the slot, since the units' ranges adjoin and cover the whole row. The
  // values must come from a run that outcome_of found ok, or the copy could read past a shorter
  // profile.
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    const UnitLayout& ul = l.units[u];
    const auto n = static_cast<std::size_t>(ul.points);
    for (std::size_t q = 0; q < ul.records.size(); ++q) {
      const std::vector<float>& values = r.units[u].profiles.record[static_cast<std::size_t>(ul.records[q])];
      std::copy(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n), slot + ul.first_cell + q * n);
    }
  }
}

// Makes the sampled runs a block at a time, so that memory stays within the budget, and then
// summarises them. Per-cell statistics come from `stats`, while the DO minimum, the standards and
// the parameter effects come from the outcomes kept for each run.
void monte_carlo(const Study& study, const UnitCodes& parameters, const UncertaintyRequest& request,
                 const Layout& l, const Progress& progress, UncertaintyResult& res) {
  const std::size_t n = request.runs;
  ProfileStatistics stats(l.cells, n, l.thresholds, request.memory_budget);
  res.exact_quantiles = stats.exact();
  res.outcomes.assign(n, RunOutcome{});
  // When all runs fit the budget there is one block. Otherwise the block length sets the step:
  // 1000 runs in blocks of 400 start at 0, 400 and 800, and the last takes 200.
  for (std::size_t start = 0; start < n; start += stats.block_runs()) {
    const std::size_t count = std::min(stats.block_runs(), n - start);
    Progress block{nullptr, progress.cancel};
    // Turns progress within the block into progress over the whole analysis: 50 done in the block
    // starting at 400 is reported as 450 of n.
    if (progress.on_progress) block.on_progress = [&](std::size_t done, std::size_t) { progress.on_progress(start + done, n); };
    auto changes_of = [&](std::size_t i) {
      std::vector<double> row(res.samples.parameters);
      // The callback's i counts within the block, so `start` is added to find the run's own sample
      // row.
      for (std::size_t k = 0; k < row.size(); ++k) row[k] = res.samples.at(start + i, k);
      return parameters.changes(row);
    };
    auto consume = [&](std::size_t i, StudyRun& r) {
      // Writes only to run i's own outcome and slot, so no two runs touch the same element. The
      // outcome is indexed over the study, the slot within the block.
      RunOutcome& o = res.outcomes[start + i] = outcome_of(r, l);
      if (o.ok) fill_slot(stats.slot(i), r, l);
      // A run that is not ok leaves its slot unwritten, and this flag keeps those contents out of
      // the statistics.
      stats.set_present(i, o.ok);
    };
    const std::size_t made = run_study_parallel(study, count, request.jobs, quiet_options(), changes_of, consume, block);
    // Comes before the check for cancellation, so that the runs already finished in a cut-short
    // block still count. Slots of runs not made are not marked present and are passed over.
    stats.take_block(count, request.jobs);
    if (made < count) {
      stop_early(res, AnalysisStatus::cancelled, "cancelled after " + std::to_string(start + made) + " runs");
      break;
    }
  }
  const std::vector<CellSummary> cells = stats.summaries(request.jobs);
  std::size_t from = 0;
  for (QuantityStatistics& q : res.quantities) {
    const std::size_t points = q.base.size();
    // No offsets are looked up: each quantity takes the next `points` summaries, which holds
    // because res.quantities and the cells share one order.
    q.cells.assign(cells.begin() + static_cast<std::ptrdiff_t>(from), cells.begin() + static_cast<std::ptrdiff_t>(from + points));
    from += points;
  }

  std::vector<double> minimum;
  std::vector<std::vector<double>> columns(res.samples.parameters);
  std::vector<std::size_t> below(l.standards, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const RunOutcome& o = res.outcomes[i];
    // Failed and unmade runs are left out of `minimum` and all the columns together, so entry i of
    // each still belongs to the same run, as the correlations need.
    if (!o.ok) continue;
    minimum.push_back(o.do_minimum);
    for (std::size_t k = 0; k < columns.size(); ++k) columns[k].push_back(res.samples.at(i, k));
    // Undoes the bit packing of outcome_of: bit k is 1 when the run fell below the study's
    // standard k, and the sum counts such runs.
    for (std::size_t k = 0; k < below.size(); ++k) below[k] += (o.below_standard >> k) & 1u;
  }
  res.do_minimum = summary_of(minimum);
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    const UnitLayout& ul = l.units[u];
    for (std::size_t k = 0; k < ul.do_standards.size(); ++k) {
      // The share is of the runs that were ok, not of those requested: 30 of 200 ok runs below the
      // standard give 0.15.
      const double share = static_cast<double>(below[ul.first_standard + k]) / static_cast<double>(minimum.size());
      res.standards.push_back({ul.do_standards[k], static_cast<int>(u), minimum.empty() ? kNaN : share});
    }
  }
  const std::vector<double> partial = partial_rank_correlations(columns, minimum);
  res.effects.resize(columns.size());
  // Each task writes only res.effects[k], sized beforehand, so the tasks need no lock. The partial
  // correlations come from one call on all columns, made before the loop.
  parallel_for(columns.size(), request.jobs, [&](std::size_t k) {
    res.effects[k].parameter = k;
    res.effects[k].rank_correlation = rank_correlation(columns[k], minimum);
    res.effects[k].partial_rank_correlation = partial[k];
  });
  // The sign is ignored, so -0.8 ranks ahead of 0.5. Equal strengths keep the order of the
  // parameters.
  std::stable_sort(res.effects.begin(), res.effects.end(), [](const ParameterEffect& a, const ParameterEffect& b) {
    return std::fabs(a.rank_correlation) > std::fabs(b.rank_correlation);
  });
}

// ---- first-order error analysis ----

// The output's derivatives by central differences: runs 2k+1 and 2k+2 move parameter k by +-h.
template <typename Output>
std::vector<double> derivatives(const std::vector<StudyRun>& runs, const std::vector<double>& h, const Output& y) {
  std::vector<double> d(h.size(), 0.0);
  for (std::size_t k = 0; k < h.size(); ++k) {
    // A parameter with a zero step keeps derivative 0, which avoids a division by zero. With
    // outputs 6.2 and 5.8 for h = 0.1 the derivative is 0.4 / 0.2 = 2.
    if (h[k] > 0) d[k] = (y(runs[2 * k + 1]) - y(runs[2 * k + 2])) / (2 * h[k]);
  }
  return d;
}

// Treats the output as normally distributed, so mean and SD alone give the quantiles and the
// fraction below the threshold. The count of 1 stands for the single estimate, not for the number
// of runs.
CellSummary normal_cell(double mean, double sd, double threshold) {
  static const boost::math::normal standard;
  CellSummary c;
  c.count = 1;
  c.mean = mean;
  c.sd = sd;
  for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) c.quantile[q] = mean + sd * boost::math::quantile(standard, kQuantileLevels[q]);
  // For mean 6, SD 1 and threshold 5 this is the normal probability below -1, about 0.16. With SD
  // 0 all the mass sits at the mean, so the answer is 1 or 0.
  if (!std::isnan(threshold)) c.below = sd > 0 ? boost::math::cdf(standard, (threshold - mean) / sd) : (mean < threshold ? 1.0 : 0.0);
  return c;
}

// The first-order runs: at the means, then each parameter one step up and one down.
bool first_order_runs(const Study& study, const UnitCodes& parameters, const UncertaintyRequest& request,
                      const Layout& l, const Progress& progress, const std::vector<double>& mean,
                      const std::vector<double>& h, UncertaintyResult& res, std::vector<StudyRun>& runs) {
  const ParameterDistributions& distributions = request.distributions;
  const std::size_t np = mean.size();
  res.samples.runs = 1 + 2 * np;
  res.samples.parameters = np;
  res.samples.values.clear();
  for (std::size_t r = 0; r < res.samples.runs; ++r) {
    std::vector<double> row = mean;
    // Run 1 raises parameter 0, run 2 lowers it, run 3 raises parameter 1, and so on;
    // `derivatives` reads the runs back by this same numbering.
    if (r > 0) row[(r - 1) / 2] += (r % 2 == 1 ? 1.0 : -1.0) * h[(r - 1) / 2];
    res.samples.values.insert(res.samples.values.end(), row.begin(), row.end());
  }
  runs.assign(res.samples.runs, StudyRun{});
  run_study_parallel(
      study, res.samples.runs, request.jobs, quiet_options(),
      [&](std::size_t i) {
        const auto row = res.samples.values.begin() + static_cast<std::ptrdiff_t>(i * np);
        return parameters.changes(std::vector<double>(row, row + static_cast<std::ptrdiff_t>(np)));
      },
      [&](std::size_t i, StudyRun& r) { runs[i] = std::move(r); }, progress);
  // A run without units was never filled in, so it gets a default outcome; outcome_of would mark
  // it as made.
  for (const StudyRun& r : runs) res.outcomes.push_back(r.units.empty() ? RunOutcome{} : outcome_of(r, l));
  // Every run is needed, because a difference lacks a value when either of its runs does. The
  // first such run in order gives the reason.
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (!res.outcomes[r].made) return stop_early(res, AnalysisStatus::cancelled, "cancelled");
    if (!res.outcomes[r].ok) {
      return stop_early(res, AnalysisStatus::too_many_failures,
                        r == 0 ? std::string("the run at the parameters' means ended with errors")
                               : "the run with " + distributions.parameters[(r - 1) / 2].code + (r % 2 == 1 ? " raised" : " lowered") +
                                     " by one SD ended with errors");
    }
  }
  return true;
}

// Estimates each output's spread from its slopes at the parameters' means, without sampling.
// Returns false with status and message set when the request does not suit the method or a run is
// lacking, and then leaves the quantities' cells empty.
bool first_order(const Study& study, const UnitCodes& parameters, const UncertaintyRequest& request,
                 const Layout& l, const Progress& progress, UncertaintyResult& res) {
  const ParameterDistributions& distributions = request.distributions;
  for (const UncertainParameter& p : distributions.parameters) {
    if (!std::holds_alternative<Normal>(p.distribution.shape) && !std::holds_alternative<Uniform>(p.distribution.shape)) {
      return stop_early(res, AnalysisStatus::bad_request,
                        "the first-order analysis takes normal or uniform parameters; " + p.code + " is " +
                            std::string(distribution_name(p.distribution.shape)));
    }
  }
  const std::size_t np = distributions.parameters.size();
  std::vector<double> mean(np), sd(np);
  for (std::size_t k = 0; k < np; ++k) {
    mean[k] = parameter_mean(distributions.parameters[k]);
    sd[k] = parameter_sd(distributions.parameters[k]);
  }
  // One step of one standard deviation: wide enough to stay clear of the single-precision
  // noise of the model, and within the range of a uniform parameter.
  // The steps stay within the codes' bounds: a normal or uniform distribution, truncated or
  // not, has its mean at least one SD above the least value it can draw, which the file held
  // to the bound.
  const std::vector<double>& h = sd;
  std::vector<StudyRun> runs;
  if (!first_order_runs(study, parameters, request, l, progress, mean, h, res, runs)) return false;

  for (QuantityStatistics& q : res.quantities) {
    const auto u = static_cast<std::size_t>(q.unit_index);
    const UnitLayout& ul = l.units[u];
    // The record's place among the unit's records gives the offset of its cells, needed to find
    // their thresholds.
    const std::size_t at = static_cast<std::size_t>(std::find(ul.records.begin(), ul.records.end(), q.record) - ul.records.begin());
    const auto record = static_cast<std::size_t>(q.record);
    const auto points = static_cast<std::size_t>(ul.points);
    for (std::size_t j = 0; j < points; ++j) {
      auto y = [&](const StudyRun& r) { return static_cast<double>(r.units[u].profiles.record[record][j]); };
      const double var = first_order_variance(distributions, derivatives(runs, h, y), sd);
      // Centred on runs[0], the run at the means, not on an average of the runs.
      q.cells.push_back(normal_cell(y(runs[0]), std::sqrt(var), l.thresholds[ul.first_cell + at * points + j]));
    }
  }

  // The minimum is found afresh in each run, so the junction or unit where it lies may differ
  // between the two runs of a difference.
  auto do_min = [&](const StudyRun& r) { return static_cast<double>(study_lowest_do(r, l).first.value); };
  const std::vector<double> d = derivatives(runs, h, do_min);
  const CellSummary m = normal_cell(do_min(runs[0]), std::sqrt(first_order_variance(distributions, d, sd)), kNaN);
  res.do_minimum.mean = m.mean;
  res.do_minimum.sd = m.sd;
  res.do_minimum.quantile = m.quantile;
  for (std::size_t u = 0; u < l.units.size(); ++u) {
    for (const Standard& s : l.units[u].do_standards) {
      auto y = [&](const StudyRun& r) { return reach_minimum(r.units[u], l.units[u], s); };
      const double var = first_order_variance(distributions, derivatives(runs, h, y), sd);
      // The standard's own value is the threshold, so `below` is the estimated probability that
      // the lowest free DO of its reach falls under it.
      res.standards.push_back({s, static_cast<int>(u), normal_cell(y(runs[0]), std::sqrt(var), s.value).below});
    }
  }
  // Leaves out the covariance terms, so that the shares are not negative and add up to 1 when this
  // sum is positive: contributions of 0.04 and 0.01 give 0.8 and 0.2.
  double diagonal = 0;
  for (std::size_t k = 0; k < np; ++k) diagonal += d[k] * d[k] * sd[k] * sd[k];
  for (std::size_t k = 0; k < np; ++k) {
    ParameterEffect e;
    e.parameter = k;
    e.derivative = d[k];
    e.variance_share = diagonal > 0 ? d[k] * d[k] * sd[k] * sd[k] / diagonal : 0.0;
    res.effects.push_back(e);
  }
  std::stable_sort(res.effects.begin(), res.effects.end(),
                   [](const ParameterEffect& a, const ParameterEffect& b) { return a.variance_share > b.variance_share; });
  return true;
}

}  // namespace

// The first-order variance of an output from its derivatives: the parameters' own variances
// and, for correlated pairs, their covariance (the rank correlation standing in for the linear one).
double first_order_variance(const ParameterDistributions& distributions, const std::vector<double>& d, const std::vector<double>& sd) {
  double var = 0;
  for (std::size_t k = 0; k < d.size(); ++k) var += d[k] * d[k] * sd[k] * sd[k];
  // The factor 2 covers both symmetric terms of a pair: two parameters with d = sd = 1 and rho 0.5
  // give 1 + 1 + 1 = 3.
  for (const RankCorrelation& c : distributions.correlations) var += 2 * c.rho * sd[c.first] * sd[c.second] * d[c.first] * d[c.second];
  // Negative correlations can bring the sum slightly below zero by rounding, and callers take its
  // square root.
  return std::max(var, 0.0);
}

// The result follows the order of kQuantities, and through unit_layout that order becomes the
// order of the cells.
std::vector<int> modelled_records(const std::array<bool, 14>& modelled) {
  std::vector<int> out;
  for (const QuantityInfo& q : kQuantities) {
    if (modelled[static_cast<std::size_t>(q.record)]) out.push_back(q.record);
  }
  return out;
}

std::string quantity_name(int record) {
  for (const QuantityInfo& q : kQuantities) {
    if (q.record == record) return q.name;
  }
  return "record_" + std::to_string(record);
}

std::vector<std::pair<std::string, std::string>> package_names() {
  std::vector<std::pair<std::string, std::string>> out = {{"river_mile", "mile"},
                                                          {"river_km", std::string(graphics::plot_record_row(0).name)}};
  for (const QuantityInfo& q : kQuantities) {
    const std::string_view name = graphics::plot_record_row(q.record).name;
    // Only names that differ between the two sets are listed.
    if (name != q.name) out.emplace_back(q.name, name);
  }
  return out;
}

std::string quantity_unit(int record, const std::string& cons_code) {
  for (const QuantityInfo& q : kQuantities) {
    // An empty unit in the table marks the quantity whose unit the deck itself gives.
    if (q.record == record) return *q.unit != '\0' ? q.unit : cons_code;
  }
  return {};
}

namespace {

// The names that tell a study's units apart in the tables.
void name_units(const Study& study, UncertaintyResult& res) {
  // The name lists are filled in the order of study.units(), so a quantity's unit_index picks its
  // names from them.
  res.deck_column = study.several_members();
  res.reach_column = study.has_reaches();
  for (const StudyUnit& u : study.units()) {
    res.unit_names.push_back(u.name);
    res.unit_decks.push_back(study.members()[static_cast<std::size_t>(u.member)].name);
    res.unit_reaches.push_back(u.reach_name);
  }
}

}  // namespace

UncertaintyResult analyse_uncertainty(const Study& study, const UncertaintyRequest& request, const Progress& progress) {
  UncertaintyResult res;
  res.method = request.method;
  res.seed = request.seed;
  // The first-order method sets its own count and ignores request.runs: 3 parameters need 7 runs.
  res.runs_requested = request.method == UncertaintyMethod::foea ? 1 + 2 * request.distributions.parameters.size() : request.runs;
  name_units(study, res);
  if (request.distributions.parameters.empty()) {
    stop_early(res, AnalysisStatus::bad_request, "no uncertain parameters");
    return res;
  }
  if (request.method != UncertaintyMethod::foea && request.runs < 2) {
    stop_early(res, AnalysisStatus::bad_request, "at least 2 runs are needed");
    return res;
  }
  UnitCodes parameters;
  std::string error;
  // layout_for indexes unit_standards by unit without a check of its own, so the lengths must
  // agree here.
  if (!request.unit_standards.empty() && request.unit_standards.size() != static_cast<std::size_t>(study.size())) {
    stop_early(res, AnalysisStatus::bad_request, "the standards are not given for every unit of the study");
    return res;
  }
  if (!study.unit_codes(codes_of(request.distributions), parameters, error)) {
    stop_early(res, AnalysisStatus::bad_request, error);
    return res;
  }
  // The study runs once with no changes. This shows whether the decks work at all, and gives the
  // junctions, modelled records and fixed-DO junctions from which the layout is built.
  StudyRun base = study.run({}, thread_runner(), quiet_options());
  const int failed = base.failed_unit();
  // The units are moved out only after failed_unit has been asked, and `base` is not used again.
  res.unit_bases = std::move(base.units);
  if (failed >= 0) {
    const RunResult& f = res.unit_bases[static_cast<std::size_t>(failed)];
    const std::string why = f.messages.empty() ? std::string("the deck's own run ended with errors") : f.messages.front().text;
    stop_early(res, AnalysisStatus::deck_fails, study.single_deck() ? why : res.unit_names[static_cast<std::size_t>(failed)] + ": " + why);
    if (!res.unit_bases.empty()) res.base = res.unit_bases.front();
    return res;
  }
  res.base = res.unit_bases.front();
  const Layout l = layout_for(request, res.unit_bases);
  for (const UnitLayout& u : l.units) res.has_do = res.has_do || u.has_do;
  for (const RunResult& b : res.unit_bases) res.unit_fixed_do.push_back(res.has_do ? b.fixed_do_junctions : std::vector<int>{});
  res.fixed_do_junctions = res.unit_fixed_do.front();
  res.quantities = quantities_of(l, res.unit_bases);
  // Set before the runs begin, so that any later stop_early replaces it and an analysis that meets
  // no obstacle ends as ok.
  res.status = AnalysisStatus::ok;
  if (request.method == UncertaintyMethod::foea) {
    if (!first_order(study, parameters, request, l, progress, res)) return res;
  } else {
    const SamplingMethod sampling = request.method == UncertaintyMethod::lhs ? SamplingMethod::lhs : SamplingMethod::random;
    if (!draw_samples(request.distributions, sampling, request.runs, request.seed, res.samples, error)) {
      stop_early(res, AnalysisStatus::bad_request, error);
      return res;
    }
    monte_carlo(study, parameters, request, l, progress, res);
  }
  // A run stopped for another reason keeps that reason; the failures are counted all the same.
  const AnalysisStatus why = res.status;
  const std::string message = res.message;
  // This can overwrite status and message with too_many_failures, which is why both were saved;
  // they are put back only when the run had already stopped for a reason.
  count_failures(res);
  if (why != AnalysisStatus::ok) {
    res.status = why;
    res.message = message;
  }
  return res;
}

UncertaintyResult analyse_uncertainty(const Deck& deck, const UncertaintyRequest& request, const Progress& progress) {
  return analyse_uncertainty(Study::of_deck(deck), request, progress);
}

}  // namespace halveron::engine
