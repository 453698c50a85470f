/*
 * Checks that a junction covered by several standards for one quantity is held to the highest, in
 * whatever order they are listed. A table test puts junction_standards to a bare river of five
 * junctions; the other two tests run the allocation and the uncertainty analysis on a whole deck.
 * Each of these first makes a run to find the critical junction, has meeting_at build a strict and
 * a lax standard that meet there, and expects the pair to give what the strict one gives alone.
 */
#include "engine/analysis/standard.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/analysis/allocation.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/two_outfalls.h"
#include "graphics/plot_records.h"

namespace halveron::engine {
namespace {

constexpr double kKm = 1.609;

// A profile with nothing but the junctions' positions in record 0.
Profiles river_at(std::vector<float> km) {
  Profiles p;
  // Counted before the move below, which would leave km empty and the count 0.
  p.points = static_cast<int>(km.size());
  p.record[0] = std::move(km);
  return p;
}

TEST(Standard, EveryJunctionGetsTheStrictestStandardThatCoversIt) {
  const Profiles p = river_at({10.0f, 8.0f, 6.0f, 4.0f, 2.0f});
  const double nan = std::nan("");
  struct Case {
    const char* name;
    std::vector<Standard> standards;
    std::vector<double> expected;
  };
  // A standard lists its record, its limit and its upstream and downstream km. The junction at 6
  // km belongs to both meeting reaches and takes the larger of 6 and 4. With an end at 7.9995 km
  // the junction at 8 km is still covered, so ends have a small tolerance.
  const Case cases[] = {
      {"none", {}, {nan, nan, nan, nan, nan}},
      {"one reach, ends included", {{5, 5.0, 8.0, 4.0}}, {nan, 5.0, 5.0, 5.0, nan}},
      {"an end a fraction of a metre off", {{5, 5.0, 8.0 - 5e-4, 4.0 + 5e-4}}, {nan, 5.0, 5.0, 5.0, nan}},
      {"reaches meeting at 6 km", {{5, 6.0, 10.0, 6.0}, {5, 4.0, 6.0, 2.0}}, {6.0, 6.0, 6.0, 4.0, 4.0}},
      {"the same, the other way round", {{5, 4.0, 6.0, 2.0}, {5, 6.0, 10.0, 6.0}}, {6.0, 6.0, 6.0, 4.0, 4.0}},
      {"overlapping reaches", {{5, 3.0, 10.0, 2.0}, {5, 7.0, 8.0, 6.0}}, {3.0, 7.0, 7.0, 3.0, 3.0}},
      {"whole river under a reach", {whole_river_standard(5, 4.0), {5, 6.0, 4.0, 2.0}}, {4.0, 4.0, 4.0, 6.0, 6.0}},
      {"another record's standard", {{6, 9.0, 10.0, 2.0}}, {nan, nan, nan, nan, nan}},
  };
  for (const Case& c : cases) {
    // Asks for record 5, which is why the standard for record 6 in the last case leaves every
    // junction without one.
    const std::vector<double> at = junction_standards(p, c.standards, 5);
    ASSERT_EQ(at.size(), c.expected.size()) << c.name;
    for (std::size_t j = 0; j < at.size(); ++j) {
      if (std::isnan(c.expected[j])) EXPECT_TRUE(std::isnan(at[j])) << c.name << ", junction " << j + 1;
      else EXPECT_EQ(at[j], c.expected[j]) << c.name << ", junction " << j + 1;
    }
  }
}

// Two standards meeting at the junction where the DO sags lowest: the strict one upstream of
// it, the lax one downstream. The junction is held to the strict one whichever comes first.
struct MeetingStandards {
  int junction = 0;
  double km = 0;
  std::vector<Standard> upstream_first, downstream_first;
};

MeetingStandards meeting_at(const RunResult& r, int junction, double strict, double lax) {
  MeetingStandards m;
  m.junction = junction;
  // Read from the profile itself, so that both standards end exactly on the junction and both
  // cover it.
  m.km = r.profiles.value(0, junction);
  const Standard up{5, strict, 30 * kKm, m.km}, down{5, lax, m.km, 0.0};
  m.upstream_first = {up, down};
  m.downstream_first = {down, up};
  return m;
}

TEST(Standard, AllocationHoldsTheMeetingJunctionToTheStricterStandard) {
  const Deck deck = Deck::from_text(kReach);
  AllocationRequest q;
  q.loads = {"WWTP EAST"};
  // The strict standard over the whole river gives the reference: the junction that binds and the
  // factor the pairs must reproduce.
  q.standards = {whole_river_standard(5, 5.0)};
  const AllocationResult everywhere = allocate(deck, q);
  ASSERT_TRUE(everywhere.ok()) << everywhere.message;
  const MeetingStandards m = meeting_at(everywhere.before, everywhere.binding.junction, 5.0, 2.0);
  for (const auto* standards : {&m.upstream_first, &m.downstream_first}) {
    q.standards = *standards;
    const AllocationResult r = allocate(deck, q);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(r.binding.junction, m.junction);
    EXPECT_EQ(r.binding.standard, 5.0f);
    // The tolerance is relative: a factor of 0.5 may differ by 0.0001.
    EXPECT_NEAR(r.factors[0].factor, everywhere.factors[0].factor, 2e-4 * everywhere.factors[0].factor);
  }
}

TEST(Standard, UncertaintyCountsTheMeetingJunctionAgainstTheStricterStandard) {
  const Deck deck = Deck::from_text(kReach);
  const RunResult base = run(deck, {});
  ASSERT_TRUE(base.ok);
  UncertaintyRequest q;
  std::vector<std::string> errors;
  const auto distributions = parse_distributions("COXY uniform -60 60\n", "test.unc", errors);
  ASSERT_TRUE(distributions.has_value());
  q.distributions = *distributions;
  q.runs = 200;
  q.jobs = 2;
  // The strict standard near the sag's DO, so that about half the runs fall below it.
  const double strict = std::round(base.minimum_do.value * 10) / 10, lax = strict - 2;
  // The junction comes from the unchanged deck, where the DO is lowest before any parameter is
  // varied.
  const MeetingStandards m = meeting_at(base, base.minimum_do.junction, strict, lax);
  // The DO cell of the meeting junction, and how often it falls below each standard alone.
  const auto below_at_meeting = [&](const std::vector<Standard>& standards) {
    // Nothing but the standards changes between calls, so the shares below can be compared
    // exactly.
    q.standards = standards;
    const UncertaintyResult r = analyse_uncertainty(deck, q);
    EXPECT_TRUE(r.ok()) << r.message;
    for (const QuantityStatistics& s : r.quantities) {
      // Junctions count from 1, cells from 0.
      if (s.record == graphics::record::dissolved_oxygen) return s.cells.at(static_cast<std::size_t>(m.junction - 1)).below;
    }
    // An ASSERT cannot be used in a lambda that returns a value. The NaN returned equals nothing,
    // so the comparisons that use it fail as well.
    ADD_FAILURE() << "no DO cells";
    return std::nan("");
  };
  const double below_strict = below_at_meeting({whole_river_standard(5, strict)});
  ASSERT_GT(below_strict, below_at_meeting({whole_river_standard(5, lax)}));  // the case tells them apart
  EXPECT_EQ(below_at_meeting(m.upstream_first), below_strict);
  EXPECT_EQ(below_at_meeting(m.downstream_first), below_strict);
}

}  // namespace
}  // namespace halveron::engine
