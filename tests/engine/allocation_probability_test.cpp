// The allocation held to a probability: against the deterministic allocation where the answer
// is known, the same answer on any number of threads, and the requests it refuses.

#include "engine/analysis/allocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "engine/deck/deck_cards.h"
#include "engine/files/csv_text.h"
#include "engine/network/network.h"
#include "engine/two_outfalls.h"

namespace halveron::engine {
namespace {

constexpr double kLow = -40.0, kHigh = 40.0;  // the CBOD decay rate uncertain within +-40 %

ProbabilityCriterion decay_within(double probability, std::size_t runs, UncertaintyMethod method = UncertaintyMethod::lhs) {
  std::vector<std::string> errors;
  const auto d = parse_distributions("COXY uniform " + significant_text(kLow) + " " + significant_text(kHigh) + "\n", "t.unc", errors);
  EXPECT_TRUE(d) << errors.front();
  ProbabilityCriterion c;
  c.distributions = *d;
  c.probability = probability;
  c.runs = runs;
  c.method = method;
  return c;
}

AllocationRequest request(std::optional<ProbabilityCriterion> c, int jobs = 0) {
  AllocationRequest q;
  q.loads = {"WWTP EAST", "WWTP WEST"};
  q.standards = {whole_river_standard(5, 5.0f)};
  q.probability = std::move(c);
  q.jobs = jobs;
  return q;
}

// The reach with its CBOD decay rate (0.3 per day) changed by `change` per cent, as the
// sensitivity slot changes it.
std::string with_decay(double change) {
  const std::string rate = "       0.3\n";
  std::string text = kReach;
  const float changed = 0.3f * static_cast<float>(1.0 + change / 100.0);
  char field[16];
  std::snprintf(field, sizeof field, "%10.7f\n", static_cast<double>(changed));
  text.replace(text.find(rate), rate.size(), field);
  return text;
}

double deterministic_factor(double change) {
  const AllocationResult r = allocate(Deck::from_text(with_decay(change)), request(std::nullopt));
  EXPECT_TRUE(r.ok()) << r.message;
  return r.factors.at(0).factor;
}

// With one uncertain rate that lowers the DO as it rises, the chance of missing the standard
// at a factor is the chance that the rate lies above the value at which that factor just
// meets it: the answer is the deterministic allocation at the rate's (1 - P) quantile.
TEST(ProbabilisticAllocation, OneUniformRateGivesTheAllocationAtItsQuantile) {
  const double p = 0.1;
  const double quantile = kLow + (1.0 - p) * (kHigh - kLow);
  const double exact = deterministic_factor(quantile);
  ASSERT_LT(exact, deterministic_factor(-quantile));  // the DO falls as the rate rises

  const std::size_t n = 400;
  const AllocationResult r = allocate(Deck::from_text(kReach), request(decay_within(p, n)));
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_TRUE(r.probability);
  const ProbabilityOutcome& o = *r.probability;
  EXPECT_EQ(o.allowed_failing, 40u);
  EXPECT_EQ(o.failing, 40u);  // no two samples share a factor: exactly floor(P N) fail
  EXPECT_DOUBLE_EQ(o.estimate, 0.1);
  EXPECT_NEAR(o.standard_error, std::sqrt(0.1 * 0.9 / 400.0), 1e-12);
  const double f = r.factors.at(0).factor;
  EXPECT_LE(o.factor_low, exact);
  EXPECT_GE(o.factor_high, exact);
  EXPECT_LT(o.factor_low, f);
  EXPECT_GT(o.factor_high, f);
  // Latin hypercube puts one sample in each of the 400 strata: the 41st highest rate lies in
  // the stratum below the quantile, so the answer is that sample's deterministic factor.
  EXPECT_NEAR(f, exact, 0.01 * exact);
  EXPECT_GE(f, exact * (1.0 - 1e-4));

  // Each sample's own factor is the deterministic allocation at its rate; the samples below
  // the answer are those that fail.
  ASSERT_EQ(o.sample_factors.size(), n);
  ASSERT_EQ(o.samples_drawn.runs, n);
  for (std::size_t i : {0, 1, 2}) {
    EXPECT_NEAR(o.sample_factors[i], deterministic_factor(o.samples_drawn.at(i, 0)), 2e-4 * o.sample_factors[i]) << i;
  }
  EXPECT_EQ(std::count_if(o.sample_factors.begin(), o.sample_factors.end(), [&](double s) { return s < f; }), 40);

  // The deck's own rate at that factor keeps the DO above the standard: no point binds.
  EXPECT_FALSE(r.binding.binds);
  EXPECT_GT(r.binding.margin(), 0.0f);
}

TEST(ProbabilisticAllocation, SameAnswerOnAnyNumberOfThreads) {
  for (UncertaintyMethod method : {UncertaintyMethod::lhs, UncertaintyMethod::random}) {
    const AllocationResult one = allocate(Deck::from_text(kReach), request(decay_within(0.05, 60, method), 1));
    const AllocationResult four = allocate(Deck::from_text(kReach), request(decay_within(0.05, 60, method), 4));
    ASSERT_TRUE(one.ok() && four.ok()) << one.message << four.message;
    EXPECT_EQ(one.factors.at(0).factor, four.factors.at(0).factor);
    EXPECT_EQ(one.probability->sample_factors, four.probability->sample_factors);
    EXPECT_EQ(one.probability->failing, four.probability->failing);
    EXPECT_EQ(one.deck_text, four.deck_text);
    EXPECT_EQ(one.runs_made, four.runs_made);
  }
  const AllocationResult lhs = allocate(Deck::from_text(kReach), request(decay_within(0.05, 60)));
  ProbabilityCriterion reseeded = decay_within(0.05, 60);
  reseeded.seed = 7;
  EXPECT_NE(lhs.probability->sample_factors, allocate(Deck::from_text(kReach), request(reseeded)).probability->sample_factors);
}

// The deck is a study of one: a code qualified by its name is the plain code, one naming
// another deck or reach is refused.
TEST(ProbabilisticAllocation, CodesMayNameTheDeck) {
  const Deck deck = Deck::from_text(kReach, "/rivers/reach.dat");
  const AllocationResult plain = allocate(deck, request(decay_within(0.1, 20)));
  ProbabilityCriterion c = decay_within(0.1, 20);
  c.distributions.parameters[0].code = "COXY@REACH";
  const AllocationResult named = allocate(deck, request(c));
  ASSERT_TRUE(plain.ok() && named.ok()) << plain.message << named.message;
  EXPECT_EQ(named.probability->sample_factors, plain.probability->sample_factors);
  c.distributions.parameters[0].code = "COXY@OTHER";
  const AllocationResult other = allocate(deck, request(c));
  EXPECT_EQ(other.status, AnalysisStatus::bad_request);
  EXPECT_EQ(other.message, "the study has no deck or reach named OTHER (in COXY@OTHER)");
}

// Over a study a sample fails when the DO falls below the standard in any of its decks: its
// own factor is the smaller of its decks' own. A rate qualified by one deck changes that deck only.
TEST(ProbabilisticAllocation, ASampleOfAStudyFailsInAnyOfItsDecks) {
  std::string wetter = kReach;  // the same reach at a tenth more flow, whose factor lies among the samples'
  for (std::size_t at = wetter.find("30.0     100.0"); at != std::string::npos; at = wetter.find("30.0     100.0", at)) {
    wetter.replace(at, 14, "30.0     110.0");
  }
  const Deck dry = Deck::from_text(kReach, "dry.dat"), wet = Deck::from_text(wetter, "wet.dat");
  const AllocationResult wet_alone = allocate(wet, request(std::nullopt));
  const AllocationResult dry_alone = allocate(dry, request(decay_within(0.1, 40)));
  ASSERT_TRUE(wet_alone.ok() && dry_alone.ok()) << wet_alone.message << dry_alone.message;

  ProbabilityCriterion c = decay_within(0.1, 40);
  c.distributions.parameters[0].code = "COXY@DRY";
  AllocationMember first, second;
  first.name = "DRY";
  first.deck = &dry;
  second.name = "WET";
  second.deck = &wet;
  const AllocationResult r = allocate(std::vector<AllocationMember>{first, second}, request(c));
  ASSERT_TRUE(r.ok()) << r.message;
  const double wet_factor = wet_alone.factors.at(0).factor;
  const std::vector<double>& alone = dry_alone.probability->sample_factors;
  ASSERT_EQ(r.probability->sample_factors.size(), alone.size());
  int wet_binds = 0;
  for (std::size_t i = 0; i < alone.size(); ++i) {
    const double expected = std::min(alone[i], wet_factor);
    wet_binds += alone[i] > wet_factor;
    EXPECT_NEAR(r.probability->sample_factors[i], expected, 2e-4 * expected) << i;
  }
  EXPECT_GT(wet_binds, 0);  // both decks bind some samples
  EXPECT_LT(wet_binds, 40);
}

// A network is named by its file and its reaches by the network's names, not their decks'.
TEST(ProbabilisticAllocation, ANetworksCodesNameItsFileAndItsReaches) {
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load(HALVERON_SOURCE_DIR "/examples/cobb_network/cobb_river.net", network, findings, error)) << error;
  AllocationMember river;
  river.network = &network;
  const auto allocated = [&](const std::string& code) {
    ProbabilityCriterion c = decay_within(0.1, 10);
    c.distributions.parameters[0].code = code;
    AllocationRequest q = request(c);
    q.loads = {"LOAD@21"};
    q.standards = {whole_river_standard(5, 4.0f)};
    return allocate(std::vector<AllocationMember>{river}, q);
  };
  const AllocationResult plain = allocated("COXY"), whole = allocated("COXY@COBB_RIVER"), reach = allocated("COXY@MILL");
  ASSERT_TRUE(plain.ok() && whole.ok() && reach.ok()) << plain.message << whole.message << reach.message;
  EXPECT_EQ(whole.probability->sample_factors, plain.probability->sample_factors);
  EXPECT_NE(reach.probability->sample_factors, plain.probability->sample_factors);
  EXPECT_EQ(allocated("COXY@MILL_CREEK").message, "the study has no deck or reach named MILL_CREEK (in COXY@MILL_CREEK)");
}

// The first-order approximation takes the margin as normal: with one uniform rate its answer
// is the deterministic factor at the mean plus z(1 - P) standard deviations of the rate.
TEST(ProbabilisticAllocation, FirstOrderApproximationUsesTheRatesStandardDeviation) {
  const AllocationResult r = allocate(Deck::from_text(kReach), request(decay_within(0.1, 0, UncertaintyMethod::foea)));
  ASSERT_TRUE(r.ok()) << r.message;
  const double sd = (kHigh - kLow) / std::sqrt(12.0);
  const double expected = deterministic_factor(1.2815515655446004 * sd);
  EXPECT_NEAR(r.factors.at(0).factor, expected, 0.01 * expected);
  EXPECT_EQ(r.probability->samples, 3u);
  EXPECT_GT(r.probability->margin_sd, 0.0);
  EXPECT_NEAR(r.probability->margin_mean, 1.2815515655446004 * r.probability->margin_sd, 1e-3);
  EXPECT_LT(r.runs_made, 100u);
}

TEST(ProbabilisticAllocation, RefusesWhatItCannotAnswer) {
  struct Case {
    const char* what;
    std::function<void(AllocationRequest&)> change;
    AnalysisStatus status;
    std::string message;
  };
  const Case cases[] = {
      {"P of 0", [](AllocationRequest& q) { q.probability->probability = 0.0; }, AnalysisStatus::bad_request,
       "the probability 0 is out of range: it lies between 0 and 1, both excluded"},
      {"P of 1", [](AllocationRequest& q) { q.probability->probability = 1.0; }, AnalysisStatus::bad_request,
       "the probability 1 is out of range: it lies between 0 and 1, both excluded"},
      {"P not a number", [](AllocationRequest& q) { q.probability->probability = std::nan(""); }, AnalysisStatus::bad_request,
       "the probability nan is out of range"},
      {"one run", [](AllocationRequest& q) { q.probability->runs = 1; }, AnalysisStatus::bad_request,
       "at least 2 runs are needed"},
      {"no parameter", [](AllocationRequest& q) { q.probability->distributions.parameters.clear(); },
       AnalysisStatus::bad_request, "no uncertain parameters"},
      {"rule each", [](AllocationRequest& q) { q.rule = AllocationRule::each; }, AnalysisStatus::bad_request,
       "an allocation held to a probability takes the rule equal"},
      {"first order of a triangular rate",
       [](AllocationRequest& q) {
         q.probability->method = UncertaintyMethod::foea;
         q.probability->distributions.parameters[0].distribution.shape = Triangular{-10, 0, 10};
       },
       AnalysisStatus::bad_request, "the first-order approximation takes normal or uniform parameters; COXY is triangular"},
      {"a standard no sample meets", [](AllocationRequest& q) { q.standards = {whole_river_standard(5, 7.9f)}; },
       AnalysisStatus::no_answer, "the DO falls below the standard in 20 of the 20 samples even at the minimum factor 0"},
      {"a range every sample meets", [](AllocationRequest& q) { q.max_factor = 0.5; }, AnalysisStatus::no_answer,
       "the DO falls below the standard in 0 of the 20 samples at the maximum factor 0.5, no more than the 2 that the "
       "probability 0.1 allows: raise --max-factor"},
  };
  for (const Case& c : cases) {
    AllocationRequest q = request(decay_within(0.1, 20));
    c.change(q);
    const AllocationResult r = allocate(Deck::from_text(kReach), q);
    EXPECT_EQ(r.status, c.status) << c.what << ": " << r.message;
    EXPECT_EQ(r.message.rfind(c.message, 0), 0u) << c.what << ": " << r.message;
  }
}

// Progress counts the samples searched out of all of them; a cancel ends the allocation with
// the samples not yet started left unsearched.
TEST(ProbabilisticAllocation, ReportsSamplesAndStopsWhenCancelled) {
  std::atomic<bool> cancel{false};
  std::atomic<std::size_t> reports{0}, total{0};
  std::atomic<bool> beyond{false};
  AllocationRequest q = request(decay_within(0.1, 200), 2);
  q.progress.cancel = &cancel;
  q.progress.on_progress = [&](std::size_t done, std::size_t all) {
    total = all;
    if (done == 0 || done > all) beyond = true;
    if (++reports == 10) cancel = true;
  };
  const AllocationResult r = allocate(Deck::from_text(kReach), q);
  EXPECT_EQ(r.status, AnalysisStatus::cancelled) << r.message;
  EXPECT_EQ(total.load(), 200u);
  EXPECT_FALSE(beyond.load());
  EXPECT_LT(reports.load(), 200u);
  EXPECT_LT(r.runs_made, 200u * 5u);
}

}  // namespace
}  // namespace halveron::engine
