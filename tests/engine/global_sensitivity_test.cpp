/*
 * Checks the global sensitivity analysis first on a function whose indices can be worked out by
 * hand, then on the example river deck. Each test turns distribution text into a request, passes
 * it to analyse_sensitivity with a model or a deck, and reads the result's status, run count,
 * indices and ranking. Parameters are known by position: the order of the lines in the
 * distribution text is the order of the sample columns, of the parameters in each output and of
 * the numbers in a ranking. The later tests cover one output per junction, repeatability across
 * thread counts, refused requests and cancelling.
 */
#include "engine/analysis/global_sensitivity.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <numbers>

#include "graphics/plot_records.h"

namespace halveron::engine {
namespace {

ParameterDistributions distributions_of(const std::string& text) {
  std::vector<std::string> errors;
  auto distributions = parse_distributions(text, "test.unc", errors);
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so cannot
  // stand in a function that returns one. After bad text the test goes on with empty
  // distributions, already marked as failed.
  EXPECT_TRUE(distributions.has_value()) << (errors.empty() ? "" : errors[0]);
  return distributions.value_or(ParameterDistributions{});
}

// The runs given here are base samples for Sobol and trajectories for Morris, not model runs; the
// model runs are a multiple that grows with the number of parameters.
SensitivityRequest request_of(const std::string& distributions, SensitivityMethod method, std::size_t runs) {
  SensitivityRequest r;
  r.distributions = distributions_of(distributions);
  r.method = method;
  r.runs = runs;
  r.jobs = 4;
  return r;
}

// The Ishigami function of three inputs uniform on [-pi, pi], in place of the river: the
// analysis draws, maps and estimates exactly as for a deck.
class Ishigami final : public SensitivityModel {
 public:
  // The constants are shared with the test, which derives the exact indices from them. a weighs
  // the term of input 2 alone; b sets how strongly input 3 acts, which it does only through the
  // sine of input 1.
  static constexpr double a = 7, b = 0.1;
  std::size_t outputs() const override { return 1; }
  // With one output per run, out holds one value per row of points. The job count and the progress
  // are ignored, and returning points.runs reports every row as evaluated.
  std::size_t evaluate(const SampleMatrix& points, std::span<float> out, int, const Progress&) override {
    for (std::size_t i = 0; i < points.runs; ++i) {
      const double x1 = points.at(i, 0), x2 = points.at(i, 1), x3 = points.at(i, 2);
      out[i] = static_cast<float>(std::sin(x1) + a * std::sin(x2) * std::sin(x2) + b * std::pow(x3, 4) * std::sin(x1));
    }
    return points.runs;
  }
};

// The codes serve only as labels here, since the model reads columns 0, 1 and 2 as x1, x2 and x3.
// Reordering these lines would change which input each expected index belongs to.
const std::string kIshigamiInputs =
    "COXY uniform -3.14159265358979 3.14159265358979\n"
    "CSET uniform -3.14159265358979 3.14159265358979\n"
    "SEDI uniform -3.14159265358979 3.14159265358979\n";

TEST(GlobalSensitivity, SobolIndicesOfTheIshigamiFunctionAreTheAnalyticOnes) {
  constexpr double pi = std::numbers::pi, a = Ishigami::a, b = Ishigami::b;
  // The variance splits into v1 = 4.35 for input 1, v2 = 6.13 for input 2 and v13 = 3.37 for
  // inputs 1 and 3 together, 13.84 in all. Input 3 thus has a first-order index of 0 but a total
  // index of 0.24.
  const double v1 = 0.5 * std::pow(1 + b * std::pow(pi, 4) / 5, 2), v2 = a * a / 8;
  const double v13 = b * b * std::pow(pi, 8) * (1.0 / 18 - 1.0 / 50);
  const double v = v1 + v2 + v13;
  const double s1[] = {v1 / v, v2 / v, 0}, st[] = {(v1 + v13) / v, v2 / v, v13 / v};

  Ishigami model;
  SensitivityRequest request = request_of(kIshigamiInputs, SensitivityMethod::sobol, 8192);
  request.second_order = true;
  const SensitivityResult r = analyse_sensitivity(model, request);
  ASSERT_TRUE(r.ok()) << r.message;
  // Second-order indices take N(2k + 2) runs: with k = 3 inputs, 8 for each of the 8192 base
  // samples.
  EXPECT_EQ(r.runs_made, 8192u * 8);
  const OutputIndices& o = r.outputs.at(0);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(o.parameters[i].s1, s1[i], 0.02) << "input " << i + 1;
    EXPECT_NEAR(o.parameters[i].st, st[i], 0.02) << "input " << i + 1;
    EXPECT_LE(o.parameters[i].s1_low, o.parameters[i].s1);
    EXPECT_GE(o.parameters[i].s1_high, o.parameters[i].s1);
    EXPECT_LT(o.parameters[i].st_high - o.parameters[i].st_low, 0.1) << "interval of a well-sampled index";
  }
  // The only interaction is that of inputs 1 and 3.
  EXPECT_NEAR(o.second_order[0 * 3 + 2], v13 / v, 0.03);
  // The pairs lie in a flattened 3 by 3 table, inputs i and j (from 0, i below j) at i * 3 + j.
  EXPECT_NEAR(o.second_order[0 * 3 + 1], 0, 0.03);
  EXPECT_NEAR(o.second_order[1 * 3 + 2], 0, 0.03);
  // The ranking follows the total index: input 1 leads with 0.56 against 0.44, although input 2
  // has the larger first-order index, 0.44 against 0.31.
  EXPECT_EQ(r.ranking(o), (std::vector<std::size_t>{0, 1, 2}));
}

// mu* of an input is the mean absolute elementary effect over the grid, whose every point is
// equally likely: the values below are that mean, summed over the whole grid.
TEST(GlobalSensitivity, MorrisMuStarOfTheIshigamiFunctionIsTheGridsMean) {
  // The ranking lists inputs from 0, largest mu* first. The two grids order the inputs
  // differently, so a result computed on the wrong number of levels shows up.
  struct Case {
    int levels;
    double mu_star[3];
    std::vector<std::size_t> ranking;
  };
  const Case cases[] = {
      {4, {7.699, 7.856, 6.236}, {1, 0, 2}},
      {8, {7.939, 3.192, 5.698}, {0, 2, 1}},
  };
  for (const Case& c : cases) {
    Ishigami model;
    SensitivityRequest request = request_of(kIshigamiInputs, SensitivityMethod::morris, 2000);
    request.levels = c.levels;
    const SensitivityResult r = analyse_sensitivity(model, request);
    ASSERT_TRUE(r.ok()) << r.message;
    // A trajectory starts at one point and moves each input once: k + 1 = 4 runs for three inputs.
    EXPECT_EQ(r.runs_made, 2000u * 4);
    const OutputIndices& o = r.outputs.at(0);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(o.parameters[i].mu_star, c.mu_star[i], 0.04 * c.mu_star[i]) << c.levels << " levels, input " << i + 1;
      // Effects of opposite sign cancel in mu but not in mu*, so mu* can't be the smaller.
      EXPECT_GE(o.parameters[i].mu_star, std::fabs(o.parameters[i].mu));
      EXPECT_GT(o.parameters[i].sigma, 0);
    }
    // On four levels inputs 1 and 2 are within 2 % of each other: only the last place is clear.
    const std::vector<std::size_t> ranking = r.ranking(o);
    if (c.levels == 4) {
      EXPECT_EQ(ranking.back(), c.ranking.back());
    } else {
      EXPECT_EQ(ranking, c.ranking);
    }
  }
  // Trajectories chosen far apart favour the grid's ends, so their mu* is not the grid's
  // mean; the clear last place stays.
  Ishigami model;
  SensitivityRequest request = request_of(kIshigamiInputs, SensitivityMethod::morris, 50);
  request.spread = true;
  const SensitivityResult r = analyse_sensitivity(model, request);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.runs_made, 50u * 4);
  // The levels are left at the request's default. Input 3 comes last in the four-level row above,
  // but input 2 does in the eight-level row, so this check depends on that default.
  EXPECT_EQ(r.ranking(r.outputs.at(0)).back(), 2u);
}

Deck example() {
  std::string error;
  auto deck = Deck::read(std::filesystem::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat", error);
  EXPECT_TRUE(deck.has_value()) << error;
  return *deck;
}

// SATD scales the deck's DO saturation cards, and the example river has none.
const std::string kDeckInputs =
    "COXY lognormal 0 1.25\n"
    "SATD uniform -50 50\n"
    "SEDI lognormal 0 1.4\n"
    "TEMP normal 0 0.5\n";

TEST(GlobalSensitivity, OnADeckACodeActingOnNothingExplainsNothing) {
  const Deck deck = example();
  RunOptions o;
  o.changes = {{"SATD", 40.0f}};
  // The zeros expected below rest on this, so the test stops here if the example deck ever
  // responds to SATD.
  ASSERT_EQ(run(deck, o).minimum_do.value, run(deck, {}).minimum_do.value) << "SATD acts on nothing in the example";

  for (SensitivityMethod method : {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    const SensitivityResult r = analyse_sensitivity(deck, request_of(kDeckInputs, method, method == SensitivityMethod::sobol ? 256 : 10));
    ASSERT_TRUE(r.ok()) << r.message;
    ASSERT_EQ(r.outputs.size(), 1u);
    const OutputIndices& out = r.outputs[0];
    EXPECT_GT(out.variance, 0);
    if (method == SensitivityMethod::morris) {
      // Exactly 0, with no tolerance: two runs that differ only in SATD give the same output, so
      // every elementary effect is 0. Index 1 is SATD, the second line of kDeckInputs.
      EXPECT_EQ(out.parameters[1].mu_star, 0);
      EXPECT_GT(out.parameters[0].mu_star, 0);
      continue;
    }
    EXPECT_NEAR(out.parameters[1].s1, 0, 0.01);
    EXPECT_NEAR(out.parameters[1].st, 0, 0.01);
    for (std::size_t i = 0; i < out.parameters.size(); ++i) {
      const ParameterIndices& p = out.parameters[i];
      // In theory the total index is at least the first-order one, but sampling noise can reverse
      // them, so the width of the s1 interval is allowed as slack: s1 = 0.30 within 0.25 to 0.35
      // accepts a total from 0.20 up.
      EXPECT_GE(p.st, p.s1 - (p.s1_high - p.s1_low)) << r.codes[i];
    }
    EXPECT_EQ(r.codes[r.ranking(out).back()], "SATD");
  }
}

TEST(GlobalSensitivity, OnADeckASingleVariedCodeExplainsAll) {
  const SensitivityResult r = analyse_sensitivity(example(), request_of("SEDI lognormal 0 1.4\n", SensitivityMethod::sobol, 512));
  ASSERT_TRUE(r.ok()) << r.message;
  // First-order and total indices take N(k + 2) runs, here 512 * 3 = 1536. A deck adds one run to
  // that, which the Ishigami model's count does not have.
  EXPECT_EQ(r.runs_made, 1 + 512u * 3);
  // With a single parameter there is nothing to interact with, so both indices are 1.
  EXPECT_NEAR(r.outputs[0].parameters[0].s1, 1, 0.02);
  EXPECT_NEAR(r.outputs[0].parameters[0].st, 1, 0.02);
}

TEST(GlobalSensitivity, IndicesAlongTheRiverNameTheirJunctions) {
  SensitivityRequest request = request_of("COXY lognormal 0 1.25\nSEDI lognormal 0 1.4\n", SensitivityMethod::sobol, 64);
  // Choosing a plot record gives one output per junction instead of the single DO minimum.
  request.quantity = graphics::record::dissolved_oxygen;
  const SensitivityResult r = analyse_sensitivity(example(), request);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(r.quantity_name, "dissolved_oxygen");
  ASSERT_EQ(r.outputs.size(), 61u);
  EXPECT_EQ(r.outputs.front().junction, 1);
  EXPECT_EQ(r.outputs.back().junction, 61);
  EXPECT_NE(r.outputs.front().river_mile, r.outputs.back().river_mile);
  ASSERT_NE(r.headline(), nullptr);
  EXPECT_GT(r.headline()->variance, 0);
}

TEST(GlobalSensitivity, TheSeedAloneDecidesTheIndices) {
  const Deck deck = example();
  for (SensitivityMethod method : {SensitivityMethod::sobol, SensitivityMethod::morris}) {
    SensitivityRequest request = request_of(kDeckInputs, method, method == SensitivityMethod::sobol ? 64 : 8);
    request.spread = true;
    request.jobs = 1;
    const SensitivityResult one = analyse_sensitivity(deck, request);
    request.jobs = 5;
    const SensitivityResult five = analyse_sensitivity(deck, request);
    request.seed += 1;
    const SensitivityResult other = analyse_sensitivity(deck, request);
    ASSERT_TRUE(one.ok() && five.ok() && other.ok());
    for (std::size_t i = 0; i < one.codes.size(); ++i) {
      const ParameterIndices &a = one.outputs[0].parameters[i], &b = five.outputs[0].parameters[i];
      // Exact equality, since the thread count may change neither the samples nor the order in
      // which results enter the sums.
      EXPECT_EQ(a.s1, b.s1);
      EXPECT_EQ(a.st_low, b.st_low);
      EXPECT_EQ(a.mu_star, b.mu_star);
      EXPECT_EQ(a.sigma, b.sigma);
    }
    const ParameterIndices &a = one.outputs[0].parameters[0], &c = other.outputs[0].parameters[0];
    // Either index may differ, so that one check serves both methods.
    EXPECT_TRUE(a.s1 != c.s1 || a.mu_star != c.mu_star) << "another seed, another replicate";
  }
}

TEST(GlobalSensitivity, RequestsItCannotAnswerRunNothing) {
  struct Case {
    std::string distributions;
    SensitivityMethod method;
    int levels, quantity;
    std::string message;
  };
  // Each row breaks one rule: correlated parameters, an odd number of levels, a quantity one past
  // the last record, and nothing to vary.
  const Case cases[] = {
      {"COXY normal 0 10\nTEMP normal 0 1\ncorrelation COXY TEMP 0.4\n", SensitivityMethod::sobol, 4, 0,
       "the indices assume independent parameters; remove the correlation of COXY and TEMP (line 3)"},
      {"COXY normal 0 10\n", SensitivityMethod::morris, 5, 0, "the levels are an even number from 2 to 100"},
      {"COXY normal 0 10\n", SensitivityMethod::sobol, 4, 41, "the quantity is the DO minimum or a plot record 1 to 40"},
      {"", SensitivityMethod::sobol, 4, 0, "no parameters to vary"},
  };
  for (const Case& c : cases) {
    SensitivityRequest request;
    // The empty text bypasses the parser, so the refusal comes from the analysis itself.
    if (!c.distributions.empty()) request.distributions = distributions_of(c.distributions);
    request.method = c.method;
    request.runs = 8;
    request.levels = c.levels;
    request.quantity = c.quantity;
    const SensitivityResult r = analyse_sensitivity(example(), request);
    EXPECT_EQ(r.status, AnalysisStatus::bad_request);
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.runs_made, 0u);
  }
}

TEST(GlobalSensitivity, CancelledRunsLeaveNoIndices) {
  // The flag is set before the analysis starts. Progress keeps only a pointer to it, so the flag
  // has to outlive the call.
  std::atomic<bool> cancel{true};
  Progress progress;
  progress.cancel = &cancel;
  const SensitivityResult r = analyse_sensitivity(example(), request_of(kDeckInputs, SensitivityMethod::sobol, 64), progress);
  EXPECT_EQ(r.status, AnalysisStatus::cancelled);
  EXPECT_TRUE(r.outputs.empty());
}

}  // namespace
}  // namespace halveron::engine
