#include "engine/analysis/uncertainty_analysis.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>

#include "engine/analysis/uncertainty_report.h"
#include "support/batch_log.h"

namespace halveron::engine {
namespace {

Deck example() {
  std::string error;
  auto deck = Deck::read(std::filesystem::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat", error);
  EXPECT_TRUE(deck.has_value()) << error;
  return *deck;
}

ParameterDistributions distributions_of(const std::string& text) {
  std::vector<std::string> errors;
  auto distributions = parse_distributions(text, "test.unc", errors);
  EXPECT_TRUE(distributions.has_value()) << (errors.empty() ? "" : errors[0]);
  return distributions.value_or(ParameterDistributions{});
}

UncertaintyRequest request_of(const std::string& distributions, UncertaintyMethod method, std::size_t runs) {
  UncertaintyRequest r;
  r.distributions = distributions_of(distributions);
  r.method = method;
  r.runs = runs;
  r.jobs = 4;
  return r;
}

float do_minimum_at(const Deck& deck, const char* code, double value) {
  RunOptions o;
  o.changes = {{code, static_cast<float>(value)}};
  const RunResult r = run(deck, o);
  EXPECT_TRUE(r.ok);
  return r.minimum_do.value;
}

// With one uniform parameter on which the DO minimum falls steadily, its p-quantile is the
// DO minimum of one run at the parameter's (1 - p)-quantile, up to the sampling error.
TEST(UncertaintyAnalysis, QuantilesOfTheDoMinimumMatchSingleRunsAtTheMatchingValues) {
  const Deck deck = example();
  constexpr double kLo = -40, kHi = 60;
  auto at_level = [&](double u) { return do_minimum_at(deck, "COXY", kLo + u * (kHi - kLo)); };
  for (double u = 0.1; u < 1.0; u += 0.1) ASSERT_LT(at_level(u), at_level(u - 0.1)) << "falls with faster decay";

  constexpr std::size_t kRuns = 400;
  for (UncertaintyMethod method : {UncertaintyMethod::lhs, UncertaintyMethod::random}) {
    const UncertaintyResult r = analyse_uncertainty(deck, request_of("COXY uniform -40 60\n", method, kRuns));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.runs_made, kRuns);
    for (std::size_t q = 0; q < kQuantileLevels.size(); ++q) {
      const double u = 1.0 - kQuantileLevels[q];
      // Three standard errors of a sample quantile, in the parameter's probability.
      const double e = 3 * std::sqrt(u * (1 - u) / kRuns);
      const double tolerance = std::fabs(at_level(std::max(u - e, 0.0)) - at_level(std::min(u + e, 1.0))) / 2 + 1e-4;
      EXPECT_NEAR(r.do_minimum.quantile[q], at_level(u), tolerance)
          << (method == UncertaintyMethod::lhs ? "lhs" : "random") << " level " << kQuantileLevels[q];
    }
  }
}

TEST(UncertaintyAnalysis, TablesAreTheSameForAnyNumberOfThreadsExactOrSketched) {
  const Deck deck = example();
  for (std::size_t budget : {kDefaultMemoryBudget, std::size_t{200} << 10}) {
    UncertaintyRequest req = request_of("COXY normal 0 20\nSEDI lognormal 0 1.3\nTEMP uniform -1 1\ncorrelation COXY SEDI 0.3\n",
                                        UncertaintyMethod::lhs, 300);
    req.memory_budget = budget;
    req.standards = {{5, 5.0, 30 * 1.609, 12 * 1.609}};
    req.jobs = 1;
    const UncertaintyResult one = analyse_uncertainty(deck, req);
    req.jobs = 8;
    const UncertaintyResult eight = analyse_uncertainty(deck, req);
    ASSERT_TRUE(one.ok && eight.ok);
    EXPECT_EQ(one.exact_quantiles, budget == kDefaultMemoryBudget);
    EXPECT_EQ(statistics_csv(one), statistics_csv(eight));
    EXPECT_EQ(samples_csv(one, req.distributions), samples_csv(eight, req.distributions));
    EXPECT_EQ(summary_text(one, req.distributions), summary_text(eight, req.distributions));
  }
}

// No jobs given: every pass (the runs, the summaries) on one thread
// per core, with the tables of one thread.
TEST(UncertaintyAnalysis, NoJobsMeansOneThreadPerCoreInEveryPass) {
  const Deck deck = example();
  for (UncertaintyMethod method : {UncertaintyMethod::lhs, UncertaintyMethod::foea}) {
    UncertaintyRequest req = request_of("COXY normal 0 20\nSEDI normal 0 10\n", method, 200);
    req.jobs = 1;
    const UncertaintyResult one = analyse_uncertainty(deck, req);
    req.jobs = 0;
    test_support::BatchLog log;
    const UncertaintyResult cores = analyse_uncertainty(deck, req);
    test_support::expect_one_thread_per_core(log, method == UncertaintyMethod::lhs ? 2 : 1);
    ASSERT_TRUE(one.ok && cores.ok) << one.error << cores.error;
    EXPECT_EQ(statistics_csv(one), statistics_csv(cores));
    EXPECT_EQ(summary_text(one, req.distributions), summary_text(cores, req.distributions));
  }
}

// For a small spread the model is nearly linear in the parameters, so the Monte Carlo
// standard deviation of the DO minimum and the first-order one agree.
TEST(UncertaintyAnalysis, SmallNormalSpreadMonteCarloAgreesWithFirstOrder) {
  const Deck deck = example();
  const std::string distributions = "COXY normal 0 4\nSEDI normal 0 5\nTEMP normal 0 0.3\n";
  const UncertaintyResult mc = analyse_uncertainty(deck, request_of(distributions, UncertaintyMethod::lhs, 2000));
  const UncertaintyResult fo = analyse_uncertainty(deck, request_of(distributions, UncertaintyMethod::foea, 0));
  ASSERT_TRUE(mc.ok && fo.ok) << mc.error << fo.error;
  EXPECT_EQ(fo.runs_made, 7u);
  EXPECT_NEAR(mc.do_minimum.sd / fo.do_minimum.sd, 1.0, 0.05);
  EXPECT_NEAR(mc.do_minimum.mean, fo.do_minimum.mean, 0.1 * fo.do_minimum.sd);
  double shares = 0;
  for (const ParameterEffect& e : fo.effects) shares += e.variance_share;
  EXPECT_NEAR(shares, 1.0, 1e-9);
  EXPECT_GE(fo.effects[0].variance_share, fo.effects[1].variance_share);
  // The table's DO rows: mean is the run at the means, sd the first-order one.
  const QuantityStatistics& dissolved = *std::find_if(fo.quantities.begin(), fo.quantities.end(),
                                                      [](const QuantityStatistics& q) { return q.record == 5; });
  EXPECT_EQ(dissolved.cells[0].mean, dissolved.base[0]) << "every mean is 0, so the base run";
  EXPECT_GT(dissolved.cells[30].sd, 0.0);
}

TEST(UncertaintyAnalysis, FailedRunsAreCountedLeftOutAndEndTheAnalysisPastHalf) {
  const Deck deck = example();
  // A normal change of the decay rates far below -100 % makes some rates negative, and
  // those runs end with errors.
  const UncertaintyResult some = analyse_uncertainty(deck, request_of("COXY normal 0 3000\n", UncertaintyMethod::lhs, 40));
  ASSERT_GT(some.runs_failed, 0u);
  ASSERT_LT(some.runs_failed * 2, some.runs_made);
  EXPECT_TRUE(some.ok);
  std::size_t ok_runs = 0;
  for (const RunOutcome& o : some.outcomes) ok_runs += o.ok;
  EXPECT_EQ(some.quantities[0].cells[0].count, ok_runs);
  EXPECT_NE(samples_csv(some, distributions_of("COXY normal 0 3000\n")).find(",,,0\n"), std::string::npos) << "listed as failed";

  const UncertaintyResult most = analyse_uncertainty(deck, request_of("COXY normal -5000 100\n", UncertaintyMethod::lhs, 10));
  EXPECT_FALSE(most.ok);
  EXPECT_EQ(most.stop, StopReason::too_many_failures);
  EXPECT_GT(most.runs_failed * 2, most.runs_made);
  EXPECT_EQ(most.error, std::to_string(most.runs_failed) + " of 10 runs ended with errors");
}

TEST(UncertaintyAnalysis, RequestsItCannotServe) {
  struct Case {
    std::string distributions;
    UncertaintyMethod method;
    std::size_t runs;
    std::string error;
  };
  const Case cases[] = {
      {"COXY lognormal 0 1.2\n", UncertaintyMethod::foea, 0,
       "the first-order analysis takes normal or uniform parameters; COXY is lognormal"},
      {"COXY normal 0 1\nSEDI normal 0 1\ncorrelation COXY SEDI 0.5\n", UncertaintyMethod::lhs, 3,
       "too few runs to impose the correlations (at least 4)"},
      {"COXY normal 0 1\n", UncertaintyMethod::random, 1, "at least 2 runs are needed"},
  };
  const Deck deck = example();
  for (const Case& c : cases) {
    const UncertaintyResult r = analyse_uncertainty(deck, request_of(c.distributions, c.method, c.runs));
    EXPECT_EQ(r.stop, StopReason::bad_request);
    EXPECT_EQ(r.error, c.error);
  }
  const UncertaintyResult broken = analyse_uncertainty(Deck::from_text("NOT A DECK\n"), request_of("COXY normal 0 1\n", UncertaintyMethod::lhs, 10));
  EXPECT_EQ(broken.stop, StopReason::base_failed);
  EXPECT_FALSE(broken.error.empty());
}

TEST(UncertaintyAnalysis, CancelKeepsTheRunsMadeAndSaysSo) {
  const Deck deck = example();
  std::atomic<bool> cancel{false};
  Progress progress;
  progress.cancel = &cancel;
  std::atomic<std::size_t> last{0};
  progress.on_progress = [&](std::size_t done, std::size_t total) {
    last = done;
    EXPECT_EQ(total, 200u);
    if (done >= 50) cancel = true;
  };
  const UncertaintyResult r = analyse_uncertainty(deck, request_of("COXY normal 0 10\n", UncertaintyMethod::lhs, 200), progress);
  EXPECT_EQ(r.stop, StopReason::cancelled);
  EXPECT_FALSE(r.ok);
  EXPECT_GE(r.runs_made, 50u);
  EXPECT_LT(r.runs_made, 200u);
  EXPECT_EQ(r.quantities[0].cells[0].count, r.runs_made);
}

TEST(UncertaintyAnalysis, TablesAndGraphOverlays) {
  const Deck deck = example();
  UncertaintyRequest req = request_of("COXY uniform -20 20\n", UncertaintyMethod::lhs, 50);
  req.standards = {{5, 5.0, 30 * 1.609, 12 * 1.609}, {1, 30.0, 30 * 1.609, 0}};
  const UncertaintyResult r = analyse_uncertainty(deck, req);
  ASSERT_TRUE(r.ok);
  const std::string csv = statistics_csv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard");
  // A DO row within the reach of the 5 mg/L standard ends with its fraction; one outside it
  // and the rows of other quantities end blank.
  auto row = [&](const std::string& start) {
    const std::size_t at = csv.find("\n" + start);
    EXPECT_NE(at, std::string::npos) << start;
    return at == std::string::npos ? std::string() : csv.substr(at + 1, csv.find('\n', at + 1) - at - 1);
  };
  EXPECT_EQ(row("61,30,48.27,dissolved_oxygen,mg/L,").back(), '0');
  EXPECT_EQ(row("1,0,0,dissolved_oxygen,mg/L,").back(), ',');
  EXPECT_EQ(row("61,30,48.27,temperature,deg C,").back(), ',');
  ASSERT_EQ(r.standards.size(), 1u) << "only DO standards";

  const graphics::GraphOverlays o = uncertainty_overlays(r, 5);
  ASSERT_EQ(o.bands.size(), 2u);
  ASSERT_EQ(o.curves.size(), 1u);
  EXPECT_EQ(o.curves[0].style, graphics::LineStyle::dashed);
  EXPECT_EQ(o.bands[0].lower.size(), 61u);
  for (std::size_t i = 0; i < 61; ++i) {
    EXPECT_LE(o.bands[0].lower[i], o.bands[1].lower[i]);
    EXPECT_LE(o.bands[1].lower[i], o.curves[0].values[i]);
    EXPECT_LE(o.curves[0].values[i], o.bands[1].upper[i]);
    EXPECT_LE(o.bands[1].upper[i], o.bands[0].upper[i]);
  }
  EXPECT_TRUE(uncertainty_overlays(r, 21).empty()) << "a record not summarised";
}

}  // namespace
}  // namespace halveron::engine
