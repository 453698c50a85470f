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

// A parse error fails the test with the first message, but an empty set is still returned so that
// the caller can go on.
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
  // Four jobs unless the test overrides them, so most analyses here run with several threads at
  // once.
  r.jobs = 4;
  return r;
}

// The reference for the Monte Carlo results: one plain run with a single parameter changed,
// bypassing the sampling and the statistics.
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
    ASSERT_TRUE(r.ok()) << r.message;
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
    UncertaintyRequest req = request_of("COXY normal 0 30 [-90 100]\nSEDI lognormal 0 1.3\nTEMP uniform -1 1\ncorrelation COXY SEDI 0.3\n",
                                        UncertaintyMethod::lhs, 300);
    req.memory_budget = budget;
    req.standards = {{5, 5.0, 30 * 1.609, 12 * 1.609}};
    req.jobs = 1;
    const UncertaintyResult one = analyse_uncertainty(deck, req);
    req.jobs = 8;
    const UncertaintyResult eight = analyse_uncertainty(deck, req);
    ASSERT_TRUE(one.ok() && eight.ok());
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
    UncertaintyRequest req = request_of("COXY normal 0 20 [-90 100]\nSEDI normal 0 10\n", method, 200);
    req.jobs = 1;
    const UncertaintyResult one = analyse_uncertainty(deck, req);
    req.jobs = 0;
    test_support::BatchLog log;
    const UncertaintyResult cores = analyse_uncertainty(deck, req);
    test_support::expect_one_thread_per_core(log, method == UncertaintyMethod::lhs ? 2 : 1);
    ASSERT_TRUE(one.ok() && cores.ok()) << one.message << cores.message;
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
  ASSERT_TRUE(mc.ok() && fo.ok()) << mc.message << fo.message;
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

// The example's runs end with errors (zero DO saturation) when the temperatures are lowered by
// more than about 151.242 degrees. A uniform shift whose Latin-hypercube strata of 40 degrees
// meet at -151.24 puts k of 10 draws below it: half the runs failing still stands, one more
// does not.
TEST(UncertaintyAnalysis, FailedRunsAreCountedLeftOutAndEndTheAnalysisPastHalf) {
  const Deck deck = example();
  RunOptions colder;
  colder.changes = {{"TEMP", -151.25f}};
  ASSERT_FALSE(run(deck, colder).ok);
  colder.changes = {{"TEMP", -151.23f}};
  ASSERT_TRUE(run(deck, colder).ok);

  const std::string half_text = "TEMP uniform -351.24 48.76\n";
  const UncertaintyResult half = analyse_uncertainty(deck, request_of(half_text, UncertaintyMethod::lhs, 10));
  EXPECT_EQ(half.runs_made, 10u);
  EXPECT_EQ(half.runs_failed, 5u);
  EXPECT_TRUE(half.ok()) << half.message;
  std::size_t ok_runs = 0;
  for (const RunOutcome& o : half.outcomes) ok_runs += o.ok;
  EXPECT_EQ(ok_runs, 5u);
  EXPECT_EQ(half.quantities[0].cells[0].count, 5u) << "failed runs left out of the statistics";
  EXPECT_NE(samples_csv(half, distributions_of(half_text)).find(",,,0\n"), std::string::npos) << "listed as failed";

  const UncertaintyResult most = analyse_uncertainty(deck, request_of("TEMP uniform -391.24 8.76\n", UncertaintyMethod::lhs, 10));
  EXPECT_EQ(most.runs_failed, 6u);
  EXPECT_FALSE(most.ok());
  EXPECT_EQ(most.status, AnalysisStatus::too_many_failures);
  EXPECT_EQ(most.message, "6 of 10 runs ended with errors");
}

// A truncated normal that reaches far past -100 % untruncated never hands a run a change it
// cannot take, so no run fails for a bound.
TEST(UncertaintyAnalysis, TruncatedDrawsStayInsideTheBoundAndNeverFail) {
  const Deck deck = example();
  const UncertaintyResult r = analyse_uncertainty(deck, request_of("COXY normal 0 300 [-90 200]\n", UncertaintyMethod::random, 200));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.runs_failed, 0u);
  for (double v : r.samples.values) EXPECT_TRUE(v >= -90 && v <= 200) << v;
}

// The first-order derivative of the DO minimum is the central difference of two runs one SD
// either side of the mean, the other parameters at their means.
TEST(UncertaintyAnalysis, FirstOrderDerivativesAreThoseOfTwoDirectRuns) {
  const Deck deck = example();
  const UncertaintyResult fo = analyse_uncertainty(deck, request_of("COXY normal 0 10\nSEDI normal 5 12\n", UncertaintyMethod::foea, 0));
  ASSERT_TRUE(fo.ok()) << fo.message;
  auto minimum_at = [&](float coxy, float sedi) {
    RunOptions o;
    o.changes = {{"COXY", coxy}, {"SEDI", sedi}};
    const RunResult r = run(deck, o);
    EXPECT_TRUE(r.ok);
    return static_cast<double>(r.minimum_do.value);
  };
  const double coxy = (minimum_at(10, 5) - minimum_at(-10, 5)) / 20, sedi = (minimum_at(0, 17) - minimum_at(0, -7)) / 24;
  ASSERT_LT(coxy, 0) << "faster decay lowers the DO minimum";
  ASSERT_LT(sedi, 0) << "more sediment demand lowers it";
  for (const ParameterEffect& e : fo.effects) {
    const double direct = e.parameter == 0 ? coxy : sedi;
    EXPECT_NEAR(e.derivative, direct, 1e-9 * std::fabs(direct)) << e.parameter;
  }
  EXPECT_NEAR(fo.do_minimum.sd, std::hypot(coxy * 10, sedi * 12), 1e-9);
}

// With a correlated pair of parameters that both lower the DO minimum, the first-order SD
// counts their covariance: it agrees with Monte Carlo, and without the term it would not.
TEST(UncertaintyAnalysis, FirstOrderSdWithACorrelatedPairAgreesWithMonteCarlo) {
  const Deck deck = example();
  const std::string pair = "COXY normal 0 4\nSEDI normal 0 6\ncorrelation COXY SEDI 0.7\n";
  const UncertaintyResult mc = analyse_uncertainty(deck, request_of(pair, UncertaintyMethod::lhs, 3000));
  const UncertaintyResult fo = analyse_uncertainty(deck, request_of(pair, UncertaintyMethod::foea, 0));
  const UncertaintyResult apart = analyse_uncertainty(deck, request_of("COXY normal 0 4\nSEDI normal 0 6\n", UncertaintyMethod::foea, 0));
  ASSERT_TRUE(mc.ok() && fo.ok() && apart.ok());
  EXPECT_NEAR(mc.do_minimum.sd / fo.do_minimum.sd, 1.0, 0.05);
  EXPECT_GT(fo.do_minimum.sd / apart.do_minimum.sd, 1.1) << "the covariance term matters here";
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
    EXPECT_EQ(r.status, AnalysisStatus::bad_request);
    EXPECT_EQ(r.message, c.error);
    EXPECT_EQ(r.runs_made, 0u);
  }
  const UncertaintyResult broken = analyse_uncertainty(Deck::from_text("NOT A DECK\n"), request_of("COXY normal 0 1\n", UncertaintyMethod::lhs, 10));
  EXPECT_EQ(broken.status, AnalysisStatus::deck_fails);
  EXPECT_FALSE(broken.message.empty());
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
  EXPECT_EQ(r.status, AnalysisStatus::cancelled);
  EXPECT_FALSE(r.ok());
  EXPECT_GE(r.runs_made, 50u);
  EXPECT_LT(r.runs_made, 200u);
  EXPECT_EQ(r.quantities[0].cells[0].count, r.runs_made);
}

TEST(UncertaintyAnalysis, TablesAndGraphOverlays) {
  const Deck deck = example();
  UncertaintyRequest req = request_of("COXY uniform -20 20\n", UncertaintyMethod::lhs, 50);
  req.standards = {{5, 5.0, 30 * 1.609, 12 * 1.609}, {1, 30.0, 30 * 1.609, 0}};
  const UncertaintyResult r = analyse_uncertainty(deck, req);
  ASSERT_TRUE(r.ok());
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
  row("61,30,48.27,salinity,ppt,");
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

// The example fixes DO at the bay (junction 1). Fixed low, it would be the DO minimum of every
// run and say nothing of the river: it is left out of the DO minimum and the reaches' minima,
// and the summary says so.
TEST(UncertaintyAnalysis, TheDoMinimumLeavesOutJunctionsWhoseDoIsFixed) {
  std::string text = example().text();
  const std::string bay = "FIXE            0.00      0.00     0.000     6.800";
  ASSERT_NE(text.find(bay), std::string::npos);
  text.replace(text.find(bay), bay.size(), "FIXE            0.00      0.00     0.000     1.000");
  const Deck deck = Deck::from_text(text);
  UncertaintyRequest req = request_of("COXY uniform -20 20\n", UncertaintyMethod::lhs, 40);
  req.standards = {{5, 1.5, 12 * 1.609, 0}};
  for (UncertaintyMethod method : {UncertaintyMethod::lhs, UncertaintyMethod::foea}) {
    req.method = method;
    const UncertaintyResult r = analyse_uncertainty(deck, req);
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(r.fixed_do_junctions, std::vector<int>{1});
    EXPECT_EQ(r.base.minimum_do.junction, 1) << "the single run's own minimum is the fixed value";
    EXPECT_GT(r.do_minimum.quantile[0], 1.5) << "the lowest DO the river itself reaches";
    for (const RunOutcome& o : r.outcomes) EXPECT_GT(o.do_minimum_mile, 0.0f);
    ASSERT_EQ(r.standards.size(), 1u);
    EXPECT_EQ(r.standards[0].probability, 0.0) << "the reach's minimum is the river's, not the fixed 1 mg/L";
    EXPECT_NE(summary_text(r, req.distributions).find("DO fixed by the deck (left out of the DO minimum and the reaches' minima) "
                                                      "at junction 1 (mile 0.00)\n"),
              std::string::npos);
  }
}

// The summary gives Spearman's and the partial coefficient of each parameter, and names the
// pairs the file correlates.
TEST(UncertaintyAnalysis, SummaryRanksByBothCoefficientsAndNamesCorrelatedPairs) {
  const Deck deck = example();
  const std::string text = "SEDI normal 0 12\nCOXY normal 0 10\nTEMP normal 0 0.5\ncorrelation COXY TEMP 0.5\n";
  const UncertaintyRequest req = request_of(text, UncertaintyMethod::lhs, 300);
  const UncertaintyResult r = analyse_uncertainty(deck, req);
  ASSERT_TRUE(r.ok()) << r.message;
  for (const ParameterEffect& e : r.effects) {
    EXPECT_LT(e.partial_rank_correlation, 0) << e.parameter << ": each lowers the DO minimum";
    EXPECT_GE(std::fabs(e.partial_rank_correlation), std::fabs(e.rank_correlation) - 0.05) << e.parameter;
  }
  const std::string summary = summary_text(r, req.distributions);
  EXPECT_NE(summary.find("(Spearman, partial):\n  SEDI     -0."), std::string::npos) << summary;
  EXPECT_NE(summary.find("Correlated in the distributions file, so their Spearman coefficients share each other's effect:\n"
                         "  COXY and TEMP, rank correlation +0.50\n"),
            std::string::npos)
      << summary;
  const UncertaintyRequest plain = request_of("SEDI normal 0 12\nCOXY normal 0 10\n", UncertaintyMethod::lhs, 50);
  EXPECT_EQ(summary_text(analyse_uncertainty(deck, plain), plain.distributions).find("Correlated"), std::string::npos);
}

}  // namespace
}  // namespace halveron::engine
