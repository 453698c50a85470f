// The analyses over studies: a tributary's own parameter reaching the outlet through the
// network, several decks whose runs are exactly those of each deck alone, and the tables that
// name each row's deck and reach.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/analysis/global_sensitivity.h"
#include "engine/analysis/uncertainty_analysis.h"
#include "engine/analysis/uncertainty_report.h"
#include "engine/study_fixture.h"

namespace halveron::engine {
namespace {

using study_fixture::Folder;
using study_fixture::load;
using study_fixture::write_river;

UncertaintyRequest request_of(const std::string& distributions, UncertaintyMethod method, std::size_t runs = 40) {
  std::vector<std::string> errors;
  UncertaintyRequest r;
  r.distributions = parse_distributions(distributions, "test.unc", errors).value_or(ParameterDistributions{});
  EXPECT_TRUE(errors.empty()) << errors.front();
  r.method = method;
  r.runs = runs;
  r.jobs = 3;
  return r;
}

const QuantityStatistics& do_of(const UncertaintyResult& r, int unit) {
  for (const QuantityStatistics& q : r.quantities)
    if (q.unit_index == unit && q.record == 5) return q;
  throw std::runtime_error("no DO statistics");
}

// A rate of the tributary alone: the tributary's DO and MAIN's below the join vary, MAIN's above
// it does not, whether sampled or by first order.
TEST(StudyAnalysis, ATributaryParameterMovesTheOutletOnlyBelowTheJoin) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"RIVER.net"});
  ASSERT_TRUE(l.ok) << finding_lines(l.check.findings) << l.check.error;
  for (UncertaintyMethod method : {UncertaintyMethod::lhs, UncertaintyMethod::foea}) {
    const UncertaintyResult r = analyse_uncertainty(l.study, request_of("COXY@mill uniform -30 30\n", method));
    ASSERT_TRUE(r.ok()) << r.message;
    const QuantityStatistics& main = do_of(r, 0);
    const Profiles& p = r.unit_bases[0].profiles;
    for (int j = 1; j <= p.points; ++j) {
      const double sd = main.cells[static_cast<std::size_t>(j - 1)].sd;
      const float mile = p.mile[static_cast<std::size_t>(j - 1)];
      if (mile > 6.25f) {
        EXPECT_EQ(sd, 0.0) << "mile " << mile;
      }
      if (mile < 5.75f) {
        EXPECT_GT(sd, 0.0) << "mile " << mile;
      }
    }
    EXPECT_GT(do_of(r, 1).cells.front().sd, 0.0);
    EXPECT_GT(r.do_minimum.sd, 0.0);
    ASSERT_EQ(r.effects.size(), 1u);
  }
  // A name the study does not have is refused before any run.
  const UncertaintyResult refused = analyse_uncertainty(l.study, request_of("COXY@OTTER uniform -30 30\n", UncertaintyMethod::lhs));
  EXPECT_EQ(refused.status, AnalysisStatus::bad_request);
  EXPECT_EQ(refused.message, "the study has no deck or reach named OTTER (in COXY@OTTER)");
  EXPECT_EQ(refused.runs_made, 0u);
}

// Two decks sampled together: each run of each deck is that deck's own run with its changes,
// each run's DO minimum the lower of the two, in the unit that has it, and each deck's
// statistics are those of its own runs.
TEST(StudyAnalysis, SeveralDecksRunEachDeckAsAloneAndTakeTheLowerMinimum) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded both = load(f, {"JULY.dat", "sept.dat"});
  ASSERT_TRUE(both.ok);
  UncertaintyRequest rq = request_of("COXY uniform -40 60\nSEDI@SEPT uniform -90 0\nSEDI@july uniform 0 200\n",
                                     UncertaintyMethod::lhs, 30);
  rq.unit_standards = {{}, {whole_river_standard(5, 100.0)}};  // below in every run of SEPT
  const UncertaintyResult r = analyse_uncertainty(both.study, rq);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.standards.size(), 1u);
  EXPECT_EQ(r.standards[0].unit_index, 1);
  EXPECT_EQ(r.standards[0].probability, 1.0);

  bool lowest[2] = {false, false};
  double sept_mouth = 0;
  for (std::size_t i = 0; i < r.outcomes.size(); ++i) {
    const auto alone = [&](int unit, std::size_t sedi) {
      RunOptions o;
      o.changes = {{"COXY", static_cast<float>(r.samples.at(i, 0))}, {"SEDI", static_cast<float>(r.samples.at(i, sedi))}};
      return engine::run(both.study.unit(unit).deck, o);
    };
    const RunResult july = alone(0, 2), sept = alone(1, 1);
    const float a = july.minimum_do.value, b = sept.minimum_do.value;
    EXPECT_EQ(r.outcomes[i].do_minimum, std::min(a, b)) << i;
    EXPECT_EQ(r.outcomes[i].do_minimum_unit, b < a ? 1 : 0) << i;
    lowest[b < a ? 1 : 0] = true;
    sept_mouth += sept.profiles.value(5, 1);
  }
  EXPECT_TRUE(lowest[0] && lowest[1]) << "the draws make each deck the lower one in some run";
  EXPECT_NEAR(do_of(r, 1).cells[0].mean, sept_mouth / static_cast<double>(r.outcomes.size()), 1e-5);
}

TEST(StudyAnalysis, TablesNameEachRowsDeckAndReach) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"JULY.dat", "RIVER.net"});
  ASSERT_TRUE(l.ok);
  const UncertaintyResult r = analyse_uncertainty(l.study, request_of("SEDI normal 0 10\n", UncertaintyMethod::lhs, 10));
  ASSERT_TRUE(r.ok()) << r.message;
  const std::string csv = statistics_csv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "deck,reach,junction,river_mile,river_km,quantity,unit,base,mean,sd,p05,p25,p50,p75,p95,p_below_standard");
  // JULY 21 junctions, MAIN 21, MILL 9; temperature, DO and CBOD at each.
  std::size_t rows = 0, mill = 0;
  for (std::size_t at = csv.find('\n'); at + 1 < csv.size(); at = csv.find('\n', at + 1)) {
    ++rows;
    mill += csv.compare(at + 1, 11, "RIVER,MILL,") == 0;
  }
  EXPECT_EQ(rows, 3u * (21 + 21 + 9));
  EXPECT_EQ(mill, 3u * 9);
  EXPECT_NE(csv.find("\nJULY,,1,0,"), std::string::npos);
  const std::string samples = samples_csv(r, request_of("SEDI normal 0 10\n", UncertaintyMethod::lhs).distributions);
  EXPECT_EQ(samples.substr(0, samples.find('\n')), "run,SEDI,do_minimum,do_minimum_mile,do_minimum_unit,ok");
  const std::string summary = summary_text(r, request_of("SEDI normal 0 10\n", UncertaintyMethod::lhs).distributions);
  EXPECT_NE(summary.find("DO minimum lies in: "), std::string::npos) << summary;
}

// Global sensitivity of the DO along every reach: a tributary's own rate explains nothing above
// the join and something below it; the study's DO minimum is one output.
TEST(StudyAnalysis, GlobalSensitivityAlongEveryReachOfANetwork) {
  Folder f;
  write_river(f);
  const study_fixture::Loaded l = load(f, {"RIVER.net"});
  ASSERT_TRUE(l.ok);
  SensitivityRequest rq;
  std::vector<std::string> errors;
  rq.distributions = *parse_distributions("COXY@MILL uniform -50 50\nSEDI@MAIN uniform -50 50\n", "t.unc", errors);
  rq.method = SensitivityMethod::morris;
  rq.runs = 6;
  rq.quantity = 5;
  rq.jobs = 3;
  const SensitivityResult r = analyse_sensitivity(l.study, rq);
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(r.outputs.size(), 21u + 9u);
  for (const OutputIndices& o : r.outputs) {
    if (o.unit != 0) continue;
    const double mill = o.parameters[0].mu_star;
    if (o.river_mile > 6.25) {
      EXPECT_EQ(mill, 0.0) << o.river_mile;
    }
    if (o.river_mile < 5.75) {
      EXPECT_GT(mill, 0.0) << o.river_mile;
    }
  }
  EXPECT_EQ(r.outputs.back().unit, 1);
  EXPECT_EQ(r.outputs.back().parameters[1].mu_star, 0.0) << "MAIN's rate does not reach back into MILL";
  rq.quantity = kDoMinimumQuantity;
  const SensitivityResult minimum = analyse_sensitivity(l.study, rq);
  ASSERT_TRUE(minimum.ok()) << minimum.message;
  EXPECT_EQ(minimum.outputs.size(), 1u);
}

}  // namespace
}  // namespace halveron::engine
