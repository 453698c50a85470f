// Calibrations of several decks and of networks: one least-squares problem over every survey.

#include "engine/analysis/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "engine/analysis/analysis_tables.h"
#include "engine/network/network_run.h"

namespace halveron::engine {
namespace {

const std::filesystem::path kExamples = std::filesystem::path(HALVERON_SOURCE_DIR) / "examples";

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

Deck summer() {
  std::string error;
  auto deck = Deck::read(kExamples / "cobb_river.dat", error);
  EXPECT_TRUE(deck.has_value()) << error;
  return *deck;
}

// The same river at a lower headwater flow and a cooler autumn: the CBOD decay and the bed's
// demand shape its sag differently than in summer.
Deck autumn() {
  std::string text = replaced(summer().text(), "30.00    140.00", "30.00     60.00");
  text = replaced(text, "    1           0.00    27.500\n    2          12.00    26.500\n    3          30.00    25.000",
                  "    1           0.00    19.500\n    2          12.00    18.500\n    3          30.00    17.000");
  return Deck::from_text(text, "autumn.dat");
}

RunResult run_with(const Deck& deck, std::vector<ParameterChange> changes) {
  RunOptions o;
  o.changes = std::move(changes);
  RunResult r = run(deck, o);
  EXPECT_TRUE(r.ok) << first_message(r);
  return r;
}

// Stations at every `every`-th junction with the means of `truth` plus a fixed scatter of
// `scatter` in size (0: exact), each with a range of +/- 0.3.
graphics::MeasuredData survey(const RunResult& truth, const std::vector<int>& records, int every, double scatter = 0.0) {
  graphics::MeasuredData data;
  for (int j = 2; j <= truth.profiles.points && data.n_stations < graphics::kMaxStations; j += every) {
    const int k = ++data.n_stations;
    data.station_label[k] = std::to_string(k).insert(0, 1, 'S');
    data.station_km[k] = truth.profiles.mile[static_cast<std::size_t>(j - 1)] * 1.609f;
    for (int r : records) {
      const float mean = truth.profiles.value(r, j) + static_cast<float>(scatter * std::sin(1.7 * k + r));
      data.meas_present(r, k) = 1;
      data.meas_mean(r, k) = mean;
      data.meas_min(r, k) = mean - 0.3f;
      data.meas_max(r, k) = mean + 0.3f;
    }
  }
  return data;
}

CalibrationRequest fit_of(const std::vector<std::string>& names) {
  CalibrationRequest request;
  for (const std::string& name : names) {
    const std::size_t at = name.find('@');
    FitParameter f;
    EXPECT_TRUE(default_range(name.substr(0, at), f)) << name;
    if (at != std::string::npos) f.scope = name.substr(at + 1);
    request.parameters.push_back(f);
  }
  request.jobs = 4;
  return request;
}

const FittedParameter& named(const CalibrationResult& r, const std::string& name) {
  for (const FittedParameter& p : r.parameters) {
    if (p.name() == name) return p;
  }
  ADD_FAILURE() << name << " not in the result";
  return r.parameters.front();
}

// Two surveys of one river, made with the same CBOD decay and SOD changes and a warmer autumn
// survey than its deck says: the shared codes and the autumn's own temperature come back.
TEST(StudyCalibration, TwoSurveysRecoverSharedAndOwnChanges) {
  const Deck july = summer(), sept = autumn();
  const graphics::MeasuredData july_data = survey(run_with(july, {{"COXY", 30}, {"SEDI", -25}}), {5, 6}, 3);
  const graphics::MeasuredData sept_data = survey(run_with(sept, {{"COXY", 30}, {"SEDI", -25}, {"TEMP", 2}}), {1, 5, 6}, 3);
  const std::vector<CalibrationMember> members = {{"JULY", &july, nullptr, {&july_data}},
                                                  {"SEPT", &sept, nullptr, {&sept_data}}};
  const CalibrationResult r = calibrate(members, fit_of({"COXY", "SEDI", "TEMP@sept"}));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_NEAR(named(r, "COXY").fitted, 30.0, 0.5);
  EXPECT_NEAR(named(r, "SEDI").fitted, -25.0, 0.5);
  EXPECT_NEAR(named(r, "TEMP@sept").fitted, 2.0, 0.05);
  ASSERT_EQ(r.units.size(), 2u);
  EXPECT_EQ(r.units[1].quantities.size(), 3u);  // SEPT's temperature, DO and CBOD
  EXPECT_EQ(r.quantities.size(), 3u);           // and those of both together
  EXPECT_EQ(r.observations.size(), 2 * 20u + 3 * 20u);
  EXPECT_LT(r.cost_after, 1e-6 * r.cost_before);
  // JULY's deck gets the shared changes only; SEPT's its temperature too.
  const std::vector<FittedParameter> own = fitted_in(r, r.units[1]);
  ASSERT_EQ(fitted_in(r, r.units[0]).size(), 2u);
  ASSERT_EQ(own.size(), 3u);
  EXPECT_EQ(own[2].code, "TEMP");
  EXPECT_TRUE(own[2].scope.empty());
  // The residuals table names each observation's deck.
  const std::string csv = residuals_csv(r);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "deck,station,river_mile,record,quantity,minimum,mean,maximum,before,after,scaled_residual_before,"
            "scaled_residual_after");
  EXPECT_NE(csv.find("\nSEPT,S1,"), std::string::npos);
}

// With scatter on both surveys, the joint fit pins each shared code more tightly than either
// survey does alone: the two flows move the DO sag with the two codes in different proportions.
TEST(StudyCalibration, TheJointIntervalIsNarrowerThanEitherSurveys) {
  const Deck july = summer(), sept = autumn();
  const graphics::MeasuredData july_data = survey(run_with(july, {{"COXY", 30}, {"SEDI", -25}}), {5, 6}, 4, 0.15);
  const graphics::MeasuredData sept_data = survey(run_with(sept, {{"COXY", 30}, {"SEDI", -25}}), {5, 6}, 4, 0.15);
  const CalibrationRequest request = fit_of({"COXY", "SEDI"});
  const CalibrationResult alone_july = calibrate(july, july_data, request);
  const CalibrationResult alone_sept = calibrate(sept, sept_data, request);
  const CalibrationResult joint =
      calibrate({{"JULY", &july, nullptr, {&july_data}}, {"SEPT", &sept, nullptr, {&sept_data}}}, request);
  ASSERT_TRUE(alone_july.ok() && alone_sept.ok() && joint.ok()) << joint.message;
  EXPECT_EQ(joint.degrees_of_freedom, static_cast<int>(joint.observations.size()) - 2);
  for (const std::string code : {"COXY", "SEDI"}) {
    const double se = named(joint, code).statistics.standard_error;
    EXPECT_LT(se, named(alone_july, code).statistics.standard_error) << code;
    EXPECT_LT(se, named(alone_sept, code).statistics.standard_error) << code;
    EXPECT_NEAR(named(joint, code).fitted, code == std::string("COXY") ? 30.0 : -25.0, 4 * se) << code;
  }
  // Metrics per deck and for both: the counts add up.
  ASSERT_EQ(joint.units.size(), 2u);
  EXPECT_EQ(joint.units[0].quantities[0].before.count + joint.units[1].quantities[0].before.count,
            joint.quantities[0].before.count);
}

// The example network, each reach with a survey of its own made from the network run with a
// faster CBOD decay everywhere and a lower bed demand in Mill Creek alone.
TEST(StudyCalibration, ANetworkIsFittedToEachReachsSurvey) {
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load((kExamples / "cobb_network" / "cobb_river.net").string(), network, findings, error)) << error;
  const int mill = network.find("MILL");
  const std::vector<RunResult> truth = run_network_once(network, [&](int r) {
    RunOptions o;
    o.changes = {{"COXY", 40}};
    if (r == mill) o.changes.push_back({"SEDI", -40});
    return o;
  });
  std::vector<graphics::MeasuredData> data;
  for (const RunResult& t : truth) data.push_back(survey(t, {5, 6}, 2));
  CalibrationMember member{"COBB_RIVER", nullptr, &network, {}};
  for (const graphics::MeasuredData& d : data) member.data.push_back(&d);
  member.data[static_cast<std::size_t>(network.find("CEDAR"))] = nullptr;  // a reach without a survey
  const CalibrationResult r = calibrate({member}, fit_of({"COXY", "SEDI@MILL"}));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_NEAR(named(r, "COXY").fitted, 40.0, 0.5);
  EXPECT_NEAR(named(r, "SEDI@MILL").fitted, -40.0, 0.5);
  ASSERT_EQ(r.units.size(), 3u);
  EXPECT_TRUE(r.units[static_cast<std::size_t>(network.find("CEDAR"))].quantities.empty());
  EXPECT_EQ(r.runs_made % 3, 0u);  // every point runs every reach
  const std::string csv = residuals_csv(r);
  EXPECT_EQ(csv.substr(0, csv.find(',')), "reach");
  EXPECT_NE(csv.find("\nMILL,S1,"), std::string::npos);
  // The main stem's calibrated deck gets the shared change only.
  EXPECT_EQ(fitted_in(r, r.units[static_cast<std::size_t>(network.find("COBB"))]).size(), 1u);
  EXPECT_EQ(fitted_in(r, r.units[static_cast<std::size_t>(mill)]).size(), 2u);
}

// The most particular code acts where several apply: a reach's over its member's over all.
TEST(StudyCalibration, TheMostParticularChangeActs) {
  std::vector<FitParameter> p(3);
  p[0] = {"COXY", -90, 500};
  p[1] = {"COXY", -90, 500, "MILL"};
  p[2] = {"COXY", -90, 500, "RIVER"};
  const std::vector<double> x = {10, 30, 20};
  const struct {
    std::string deck, reach;
    float value;
  } cases[] = {{"RIVER", "MILL", 30}, {"RIVER", "COBB", 20}, {"OTHER", "COBB", 10}, {"OTHER", "mill", 30}};
  for (const auto& c : cases) {
    const std::vector<ParameterChange> changes = changes_in(p, x, c.deck, c.reach);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].value, c.value) << c.deck << " " << c.reach;
  }
}

TEST(StudyCalibration, BadStudiesAreRefusedWithTheirReason) {
  const Deck july = summer(), sept = autumn();
  const graphics::MeasuredData data = survey(run_with(july, {}), {5}, 4);
  Network network;
  std::vector<Finding> findings;
  std::string error;
  ASSERT_TRUE(Network::load((kExamples / "cobb_network" / "cobb_river.net").string(), network, findings, error)) << error;
  const std::vector<const graphics::MeasuredData*> none(static_cast<std::size_t>(network.size()), nullptr);
  const CalibrationMember a{"JULY", &july, nullptr, {&data}}, b{"SEPT", &sept, nullptr, {&data}};
  const CalibrationMember mill_deck{"MILL", &sept, nullptr, {&data}}, net{"RIVER", nullptr, &network, none};
  const auto weighted = [](const std::string& scope) {
    CalibrationRequest r = fit_of({"COXY"});
    r.weights.push_back({5, 2.0, scope});
    return r;
  };
  const struct {
    std::vector<CalibrationMember> members;
    CalibrationRequest request;
    AnalysisStatus status;
    std::string message;
  } cases[] = {
      {{a, b}, fit_of({"COXY@AUG"}), AnalysisStatus::bad_request, "the study has no deck or reach named AUG (in COXY@AUG)"},
      {{a, b}, weighted("AUG"), AnalysisStatus::bad_request, "the study has no deck or reach named AUG (in the weight AUG:5)"},
      {{a, mill_deck, net}, fit_of({"SEDI@mill"}), AnalysisStatus::bad_request,
       "mill names both a deck and a reach of the study (in SEDI@mill)"},
      {{a, b}, fit_of({"COXY@JULY", "COXY@july"}), AnalysisStatus::bad_request, "COXY@july is named twice"},
      {{a, {"SEPT", &sept, nullptr, {nullptr}}}, fit_of({"COXY"}), AnalysisStatus::no_answer,
       "no measured data for the deck SEPT"},
      {{a, b}, [] {
         CalibrationRequest r = fit_of({"COXY"});
         r.records = {6};
         return r;
       }(),
       AnalysisStatus::no_answer, "no station of any measured data on the river has record 6 (Carbonaceous BODu)"},
      {{net}, fit_of({"COXY"}), AnalysisStatus::no_answer,
       "no station of the measured data lies on the river with a quantity the decks model"},
  };
  for (const auto& c : cases) {
    const CalibrationResult r = calibrate(c.members, c.request);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_EQ(r.message, c.message);
  }
}

}  // namespace
}  // namespace halveron::engine
