/*
 * Finds the largest load factor at which the chance of DO falling below the standard stays within
 * a given probability. search_probability checks the criterion, then runs either monte_carlo,
 * which gives every sample its own limiting factor and picks one by rank, or first_order, which
 * solves for the factor where the mean margin less a multiple of its deviation reaches zero. Both
 * get their model results through the callbacks in ProbabilityTrials, called from several threads
 * at once. Cancelling leaves placeholder results behind, so the searches test for it before
 * relying on them. The remaining functions assign parameter codes to study units and word the
 * report.
 */
#include "engine/analysis/allocation_probability.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <sstream>
#include <string_view>
#include <variant>

#include <boost/math/distributions/normal.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include "engine/files/csv_text.h"
#include "engine/run/worker_pool.h"

namespace halveron::engine {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kTolerance = 1e-4;  // relative width of the first-order search's final bracket
// Passed to the solver as its limit; the solver overwrites its copy with the count it used.
constexpr std::uintmax_t kMaxIterations = 60;

// `end` keeps its default for refusals that have nothing to do with the range of factors.
ProbabilitySearch refused(AnalysisStatus status, std::string message, SampleFactor::End end = SampleFactor::End::inside) {
  ProbabilitySearch s;
  s.status = status;
  s.message = std::move(message);
  s.end = end;
  return s;
}

// A null flag means the run cannot be cancelled.
bool cancelled(const Progress& p) { return p.cancel != nullptr && p.cancel->load(); }

// floor(P * N), not one less where P * N is a whole number that the product misses by a rounding.
std::size_t allowed_failures(double probability, std::size_t n) {
  // For example, 0.29 * 100 comes out as 28.999999999999996 in double and would floor to 28; the
  // small stretch brings it to 29.
  return static_cast<std::size_t>(std::floor(probability * static_cast<double>(n) * (1.0 + 1e-12)));
}

// The largest factor at which at most q * N samples fall below the standard, read off the
// sorted own factors: at sorted[m], only the samples whose own factor is below it fail.
double factor_at(const std::vector<double>& sorted, double q) {
  // With 100 samples and q = 0.05 the index is 5, the sixth smallest, which leaves five samples
  // below it. The clamp covers q = 1, whose index would be one past the end. `sorted` must not be
  // empty.
  return sorted[std::min(sorted.size() - 1, allowed_failures(q, sorted.size()))];
}

std::vector<double> row_of(const SampleMatrix& m, std::size_t i) {
  std::vector<double> row(m.parameters);
  for (std::size_t k = 0; k < row.size(); ++k) row[k] = m.at(i, k);
  return row;
}

// Every sample's own factor, on the pool; the samples are drawn before, so the factors do not
// depend on the threads.
std::vector<double> own_factors(const ProbabilityTrials& t, const SampleMatrix& samples) {
  // A sample skipped by a cancel keeps -inf, which reads as failing at the minimum factor, so the
  // caller must check for cancelling before using the result.
  std::vector<double> own(samples.runs, -kInf);
  std::atomic<std::size_t> done{0};
  parallel_for(samples.runs, t.jobs, [&](std::size_t i) {
    const SampleFactor s = t.own_factor(t.codes.changes(row_of(samples, i)));
    // The infinities stand for samples whose limit lies outside the searched range. They sort to
    // the two ends, so ranks stay right although the true factors are unknown.
    own[i] = s.end == SampleFactor::End::fails_at_minimum   ? -kInf
             : s.end == SampleFactor::End::holds_at_maximum ? kInf
                                                            : s.factor;
    // The counter is atomic, but the callback runs on the worker threads, so calls may overlap and
    // counts may arrive out of order.
    const std::size_t n = ++done;
    if (t.progress.on_progress) t.progress.on_progress(n, samples.runs);
  }, t.progress.cancel);
  return own;
}

// The samples that fall below the standard when run at `factor`.
std::size_t failing_at(const ProbabilityTrials& t, const SampleMatrix& samples, double factor) {
  std::atomic<std::size_t> failing{0};
  parallel_for(samples.runs, t.jobs, [&](std::size_t i) {
    // A margin of exactly zero meets the standard. The count is partial if the pool was cancelled.
    if (t.margin(t.codes.changes(row_of(samples, i)), factor) < 0.0) ++failing;
  }, t.progress.cancel);
  return failing.load();
}

std::string ordinal(std::size_t n) {
  const std::size_t tens = n % 100, ones = n % 10;
  // The last two digits are tested first, because 11, 12 and 13 take "th": 112th, but 121st and
  // 122nd.
  const char* suffix = tens >= 11 && tens <= 13 ? "th" : ones == 1 ? "st" : ones == 2 ? "nd" : ones == 3 ? "rd" : "th";
  return std::to_string(n) + suffix;
}

std::string share_text(std::size_t count, std::size_t n) {
  return "the DO falls below the standard in " + std::to_string(count) + " of the " + std::to_string(n) + " samples";
}


// No answer in the range: more samples than P allows fail even at the minimum factor
// (`answer` -inf), or no more than it allows fail at the maximum (+inf).
ProbabilitySearch outside_range(const std::vector<double>& sorted, double answer, std::size_t allowed,
                                const ProbabilityCriterion& c, const ProbabilityTrials& t) {
  const std::size_t n = sorted.size();
  const std::string allows = " that the probability " + significant_text(c.probability) + " allows";
  if (answer == -kInf) {
    // The entry at index `allowed` is -inf and the list is sorted, so at least allowed + 1 samples
    // are counted here.
    const auto below = static_cast<std::size_t>(std::count(sorted.begin(), sorted.end(), -kInf));
    return refused(AnalysisStatus::no_answer,
                   share_text(below, n) + " even at the minimum factor " + significant_text(t.min_factor) + ", more than the " +
                       std::to_string(allowed) + allows,
                   SampleFactor::End::fails_at_minimum);
  }
  // Samples without a +inf factor are those that fail at the maximum. As the entry at index
  // `allowed` is +inf, there can be at most `allowed` of them.
  const auto above = static_cast<std::size_t>(std::count(sorted.begin(), sorted.end(), kInf));
  return refused(AnalysisStatus::no_answer,
                 share_text(n - above, n) + " at the maximum factor " + significant_text(t.max_factor) + ", no more than the " +
                     std::to_string(allowed) + allows + ": raise --max-factor",
                 SampleFactor::End::holds_at_maximum);
}

// The probability measured at the answer, its standard error and the factors at P -/+ 1.96 of it.
void estimate(ProbabilityOutcome& o, const std::vector<double>& sorted, double probability) {
  const auto n = static_cast<double>(sorted.size());
  o.estimate = static_cast<double>(o.failing) / n;
  o.standard_error = std::sqrt(o.estimate * (1.0 - o.estimate) / n);
  o.probability_low = std::max(0.0, probability - kInterval * o.standard_error);
  o.probability_high = std::min(1.0, probability + kInterval * o.standard_error);
  o.factor_low = factor_at(sorted, o.probability_low);
  o.factor_high = factor_at(sorted, o.probability_high);
}

ProbabilitySearch monte_carlo(const ProbabilityCriterion& c, const ProbabilityTrials& t) {
  ProbabilitySearch s;
  ProbabilityOutcome& o = s.outcome;
  SampleMatrix samples;
  std::string error;
  // Any method other than lhs samples at random here; foea does not arrive, since
  // search_probability sends it to first_order.
  const SamplingMethod sampling = c.method == UncertaintyMethod::lhs ? SamplingMethod::lhs : SamplingMethod::random;
  if (!draw_samples(c.distributions, sampling, c.runs, c.seed, samples, error)) return refused(AnalysisStatus::bad_request, error);
  o.sample_factors = own_factors(t, samples);
  o.samples_drawn = samples;
  // Must come before the sort: samples that were not run hold -inf and would pass for real
  // failures.
  if (cancelled(t.progress)) return refused(AnalysisStatus::cancelled, "the allocation was cancelled");
  // A copy is sorted, so sample_factors stays in step with samples_drawn and a position in it
  // still identifies the sample.
  std::vector<double> sorted = o.sample_factors;
  std::sort(sorted.begin(), sorted.end());
  o.allowed_failing = allowed_failures(c.probability, samples.runs);
  // The value at this index has `allowed_failing` entries before it, so no more than that many own
  // factors lie below it.
  const double answer = sorted[o.allowed_failing];
  if (std::isinf(answer)) return outside_range(sorted, answer, o.allowed_failing, c, t);
  // Run at the answer, so the probability reported is measured, not inferred from the searches.
  o.failing = failing_at(t, samples, answer);
  if (cancelled(t.progress)) return refused(AnalysisStatus::cancelled, "the allocation was cancelled");
  estimate(o, sorted, c.probability);
  s.factor = answer;
  // Exact comparison works because the answer was copied from this same list. When several samples
  // tie, the first is named.
  const auto sample = std::find(o.sample_factors.begin(), o.sample_factors.end(), answer) - o.sample_factors.begin();
  s.stopped = "the own factor of sample " + std::to_string(sample + 1) + ", the " + ordinal(o.allowed_failing + 1) +
              " smallest of the " + std::to_string(samples.runs) + " samples' own factors";
  return s;
}

// ---- the first-order approximation ----

struct FirstOrder {
  double mean = 0.0, sd = 0.0;
  std::vector<double> derivatives;
  // The margin expected to be exceeded with the probability that z stands for: a mean of 1.2 and
  // an SD of 0.4 at z = 1.645 leave 0.542 mg/L.
  double margin(double z) const { return mean - z * sd; }
};

// The margin's first-order mean and standard deviation at `factor`: the run at the parameters'
// means and, for each parameter, the runs one standard deviation above and below it.
FirstOrder first_order_at(const ProbabilityCriterion& c, const ProbabilityTrials& t, double factor) {
  const std::vector<UncertainParameter>& parameters = c.distributions.parameters;
  const std::size_t np = parameters.size();
  std::vector<double> mean(np), sd(np);
  for (std::size_t k = 0; k < np; ++k) {
    mean[k] = parameter_mean(parameters[k]);
    sd[k] = parameter_sd(parameters[k]);
  }
  // Filled with the failed value first, so a run skipped by a cancel counts as failed rather than
  // as a margin of zero.
  std::vector<double> margins(1 + 2 * np, kFailedMargin);
  parallel_for(margins.size(), t.jobs, [&](std::size_t r) {
    std::vector<double> row = mean;
    // Run 0 is at the means; parameter k is raised in run 2k + 1 and lowered in run 2k + 2. Runs 3
    // and 4 thus both give index 1, the odd one above the mean and the even one below.
    if (r > 0) row[(r - 1) / 2] += (r % 2 == 1 ? 1.0 : -1.0) * sd[(r - 1) / 2];
    margins[r] = t.margin(t.codes.changes(row), factor);
  }, t.progress.cancel);
  FirstOrder f;
  f.mean = margins[0];
  f.derivatives.assign(np, 0.0);
  for (std::size_t k = 0; k < np; ++k) {
    // Central difference over two standard deviations. A parameter that does not vary keeps a
    // derivative of zero, which avoids dividing by zero.
    if (sd[k] > 0) f.derivatives[k] = (margins[2 * k + 1] - margins[2 * k + 2]) / (2 * sd[k]);
  }
  f.sd = std::sqrt(first_order_variance(c.distributions, f.derivatives, sd));
  // A run that failed leaves no margin to take a derivative of: the factor counts as failing.
  if (*std::min_element(margins.begin(), margins.end()) <= kFailedMargin) {
    // With the SD at zero, margin(z) equals the failed value for any z, even a negative one, which
    // would otherwise add to the mean.
    f.mean = kFailedMargin;
    f.sd = 0.0;
  }
  return f;
}

// The first-order approximation takes the shapes a mean and a standard deviation describe.
std::string first_order_shapes(const ParameterDistributions& d) {
  // Only the first unsuitable parameter is reported.
  for (const UncertainParameter& p : d.parameters) {
    if (!std::holds_alternative<Normal>(p.distribution.shape) && !std::holds_alternative<Uniform>(p.distribution.shape)) {
      return "the first-order approximation takes normal or uniform parameters; " + p.code + " is " +
             std::string(distribution_name(p.distribution.shape));
    }
  }
  return {};
}

std::string iterations_text(std::uintmax_t iterations) {
  // The solver leaves its own count in `iterations`; a count equal to the limit means it may have
  // stopped before the bracket was narrow enough.
  return iterations < kMaxIterations
             ? "the bracket on the factor narrowed to within 1E-4 of it after " + std::to_string(iterations) + " iterations"
             : "the iteration limit of " + std::to_string(kMaxIterations) + " was reached";
}

ProbabilitySearch first_order(const ProbabilityCriterion& c, const ProbabilityTrials& t) {
  if (const std::string e = first_order_shapes(c.distributions); !e.empty()) return refused(AnalysisStatus::bad_request, e);
  // The normal quantile of 1 - P: P = 0.05 gives about 1.645. For P above 0.5 it is negative, so
  // the mean margin itself may then lie below the standard.
  const double z = boost::math::quantile(boost::math::normal(), 1.0 - c.probability);
  // Each trial factor costs 1 + 2 * parameters model runs, so results are kept by factor. A
  // std::map is needed: its elements do not move on insertion, so references handed out earlier
  // stay valid.
  std::map<double, FirstOrder> at;
  const auto evaluate = [&](double f) -> const FirstOrder& {
    auto found = at.find(f);
    if (found != at.end()) return found->second;
    const FirstOrder& made = at.emplace(f, first_order_at(c, t, f)).first->second;
    // The total is given as 0 because the number of trial factors is not known in advance.
    if (t.progress.on_progress) t.progress.on_progress(at.size() * (1 + 2 * c.distributions.parameters.size()), 0);
    return made;
  };
  const auto g = [&](double f) { return evaluate(f).margin(z); };
  const std::string by = "by the first-order approximation the probability of falling below the standard ";
  // The negated test also refuses a NaN margin. Together with the next check it gives the solver
  // the change of sign it requires: not negative at the minimum, negative at the maximum.
  if (!(g(t.min_factor) >= 0.0)) {
    return refused(AnalysisStatus::no_answer,
                   by + "exceeds " + significant_text(c.probability) + " even at the minimum factor " + significant_text(t.min_factor),
                   SampleFactor::End::fails_at_minimum);
  }
  if (g(t.max_factor) >= 0.0) {
    return refused(AnalysisStatus::no_answer,
                   by + "is at most " + significant_text(c.probability) + " even at the maximum factor " +
                       significant_text(t.max_factor) + ": raise --max-factor",
                   SampleFactor::End::holds_at_maximum);
  }
  std::uintmax_t iterations = kMaxIterations;
  // Relative to the larger end, so near a factor of 2 the bracket must be no wider than 0.0002.
  const auto within = [](double a, double b) { return std::fabs(b - a) <= kTolerance * std::max(std::fabs(a), std::fabs(b)); };
  // The two end values come from the map, so handing them over costs no further runs.
  const std::pair<double, double> bracket =
      boost::math::tools::toms748_solve(g, t.min_factor, t.max_factor, g(t.min_factor), g(t.max_factor), within, iterations);
  // Cancelled trials return failed margins that the solver takes as real, so its bracket is
  // dropped.
  if (cancelled(t.progress)) return refused(AnalysisStatus::cancelled, "the allocation was cancelled");
  ProbabilitySearch s;
  // Takes the end of the bracket that still meets the criterion, normally the lower one, so the
  // answer does not overshoot the limit by the tolerance.
  s.factor = g(bracket.second) >= 0.0 ? bracket.second : bracket.first;
  const FirstOrder& answer = evaluate(s.factor);
  // The search solves for this probability, so it is the criterion repeated, not a measured share
  // as in monte_carlo.
  s.outcome.estimate = c.probability;
  s.outcome.margin_mean = answer.mean;
  s.outcome.margin_sd = answer.sd;
  s.outcome.derivatives = answer.derivatives;
  s.stopped = iterations_text(iterations);
  return s;
}

std::string method_text(UncertaintyMethod m) {
  switch (m) {
    case UncertaintyMethod::lhs: return "Latin hypercube samples";
    case UncertaintyMethod::random: return "random samples";
    case UncertaintyMethod::foea: return "the first-order approximation";
  }
  return {};
}

// Interval ends can be infinite even when the answer is finite, as they are read at other ranks of
// the sorted factors.
std::string factor_text(double f) {
  if (f == -kInf) return "below the minimum factor";
  if (f == kInf) return "above the maximum factor";
  return fixed_text(f, 4);
}

}  // namespace

std::string check_probability(const ProbabilityCriterion& c) {
  // The negated form refuses NaN as well. Both ends are excluded because the normal quantile is
  // infinite there.
  if (!(c.probability > 0.0 && c.probability < 1.0)) {
    return "the probability " + significant_text(c.probability) + " is out of range: it lies between 0 and 1, both excluded";
  }
  if (c.distributions.parameters.empty()) return "no uncertain parameters";
  // The first-order method sets its own number of runs, so `runs` is not checked for it.
  if (c.method != UncertaintyMethod::foea && c.runs < 2) return "at least 2 runs are needed";
  return {};
}

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}

// The units `name` designates, and whether it names members (true) or reaches (false).
bool units_named(const std::vector<UnitName>& units, std::string_view name, std::vector<std::size_t>& named, bool& member,
                 std::string& error) {
  bool reach = false;
  member = false;
  // Goes through all units without stopping, since a deck name covers each of its reaches and a
  // reach name may recur in several decks. `named` is added to, so it should arrive empty.
  for (std::size_t u = 0; u < units.size(); ++u) {
    const bool of_member = same_name(units[u].member, name);
    const bool of_reach = !units[u].reach.empty() && same_name(units[u].reach, name);
    member = member || of_member;
    reach = reach || of_reach;
    if (of_member || of_reach) named.push_back(u);
  }
  if (member && reach) {
    error = std::string(name) + " names both a deck and a reach of the study";
    return false;
  }
  if (named.empty()) {
    error = "the study has no deck or reach named " + std::string(name);
    return false;
  }
  return true;
}

}  // namespace

// `plain` runs parallel to `codes`, and of_unit holds indices into both. After a false return
// `out` is only partly filled.
bool split_codes(const std::vector<UnitName>& units, const std::vector<std::string>& codes, UnitCodes& out,
                 std::string& error) {
  out = UnitCodes{};
  // Three lists, general to particular, so a unit's most particular code comes last.
  std::vector<std::vector<std::size_t>> general(units.size()), of_member(units.size()), of_reach(units.size());
  for (std::size_t k = 0; k < codes.size(); ++k) {
    // A code without '@' gives npos, for which substr returns the whole text.
    const std::size_t at = codes[k].find('@');
    out.plain.push_back(codes[k].substr(0, at));
    if (at == std::string::npos) {
      for (auto& unit : general) unit.push_back(k);
      continue;
    }
    std::vector<std::size_t> named;
    bool member = false;
    if (!units_named(units, std::string_view(codes[k]).substr(at + 1), named, member, error)) {
      error += " (in " + codes[k] + ")";
      return false;
    }
    for (std::size_t u : named) (member ? of_member : of_reach)[u].push_back(k);
  }
  for (std::size_t u = 0; u < units.size(); ++u) {
    // Rank goes by how particular the code is, not by its place in the request. With codes
    // "K@NORTH" and "K", a unit in reach NORTH gets the indices 1, 0, so the value for the reach
    // is the last one.
    out.of_unit.push_back(general[u]);
    out.of_unit.back().insert(out.of_unit.back().end(), of_member[u].begin(), of_member[u].end());
    out.of_unit.back().insert(out.of_unit.back().end(), of_reach[u].begin(), of_reach[u].end());
  }
  return true;
}

// Keeps the order of the parameters, which is also the column order of a sample row.
std::vector<std::string> parameter_codes(const ParameterDistributions& distributions) {
  std::vector<std::string> codes;
  for (const UncertainParameter& p : distributions.parameters) codes.push_back(p.code);
  return codes;
}

RunOptions trial_options(std::vector<ParameterChange> changes) {
  RunOptions o;
  o.switches.listflag = o.switches.rptiflag = o.switches.rptlflag = o.switches.rptfflag = false;
  // The changes are taken by value and moved in, so each trial's options own their list and share
  // nothing between threads.
  o.changes = std::move(changes);
  return o;
}

ProbabilitySearch search_probability(const ProbabilityCriterion& c, const ProbabilityTrials& t) {
  // Checked before either search, as both rely on a probability strictly between 0 and 1 and on at
  // least one parameter.
  if (const std::string e = check_probability(c); !e.empty()) return refused(AnalysisStatus::bad_request, e);
  ProbabilitySearch s = c.method == UncertaintyMethod::foea ? first_order(c, t) : monte_carlo(c, t);
  // Filled in after the search, so a refused result carries the criterion too.
  s.outcome.probability = c.probability;
  s.outcome.method = c.method;
  s.outcome.seed = c.seed;
  // For the first-order method this is the runs per trial factor, for example 7 with three
  // parameters, and not the total of the search.
  s.outcome.samples = c.method == UncertaintyMethod::foea ? 1 + 2 * c.distributions.parameters.size() : c.runs;
  return s;
}

std::string criterion_line(const ProbabilityCriterion& c) {
  std::ostringstream out;
  out << "  held to a probability of at most " << significant_text(c.probability) << " that the DO falls below the standard anywhere: "
      << c.distributions.parameters.size() << " uncertain parameters";
  if (!c.distributions_name.empty()) out << " of " << c.distributions_name;
  if (c.method == UncertaintyMethod::foea) out << ", by the first-order approximation\n";
  else out << ", " << c.runs << " " << method_text(c.method) << ", seed " << c.seed << '\n';
  return out.str();
}

std::string outcome_lines(const ProbabilityOutcome& o) {
  std::ostringstream out;
  // The first-order method counts no failing samples and sets no factor interval, so it reports
  // the margin's mean and deviation instead.
  if (o.method == UncertaintyMethod::foea) {
    out << "  at the factor the DO margin to the standard is " << fixed_text(o.margin_mean, 3)
        << " mg/L at the parameters' means with a first-order SD of " << fixed_text(o.margin_sd, 3) << " mg/L ("
        << o.samples << " model runs per trial factor)\n";
    return out.str();
  }
  out << "  at the factor " << share_text(o.failing, o.samples) << ": probability "
      << fixed_text(o.estimate, 4) << ", Monte Carlo standard error " << fixed_text(o.standard_error, 4) << '\n';
  out << "  factor interval " << factor_text(o.factor_low) << " to " << factor_text(o.factor_high) << ": the factors at probability "
      << fixed_text(o.probability_low, 4) << " and " << fixed_text(o.probability_high, 4) << " (P -/+ 1.96 standard errors)\n";
  // Only a margin that does not fall with the factor for some sample lets more fail than its search said.
  if (o.failing > o.allowed_failing) {
    out << "  more samples fall below the standard at the factor than the " << o.allowed_failing
        << " their own factors allow: for some the DO does not fall as the loads grow\n";
  }
  // Four failures in 100 give an estimate of 0.04 with a standard error of 0.0196, about half the
  // estimate itself.
  if (o.failing < 10) out << "  fewer than 10 samples fall below the standard, so the standard error is rough: more --runs make it finer\n";
  return out.str();
}

}  // namespace halveron::engine
