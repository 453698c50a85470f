#include "engine/analysis/calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include "support/batch_log.h"

namespace halveron::engine {
namespace {

// The path is built from the source directory given at compile time, so the tests do not depend on
// the directory they are started in.
const std::filesystem::path kExample = std::filesystem::path(HALVERON_SOURCE_DIR) / "examples" / "cobb_river.dat";

Deck example() {
  std::string error;
  auto deck = Deck::read(kExample, error);
  EXPECT_TRUE(deck.has_value()) << error;
  return *deck;
}

// Measured data made from a run's own profile: a station at every `every`-th junction with
// min = mean = max of the given records.
graphics::MeasuredData stations_from(const RunResult& truth, const std::vector<int>& records, int every) {
  graphics::MeasuredData data;
  for (int j = 1; j <= truth.profiles.points && data.n_stations < graphics::kMaxStations; j += every) {
    // Stations count from 1, so the counter is raised before use. Beside it, the `mile` vector
    // counts from 0 while value() takes the junction number from 1, hence the j - 1 on the one and
    // plain j on the other.
    const int k = ++data.n_stations;
    data.station_label[k] = std::to_string(100 + k);
    data.station_km[k] = truth.profiles.mile[static_cast<std::size_t>(j - 1)] * 1.609f;
    for (int r : records) {
      data.meas_present(r, k) = 1;
      // Equal minimum and maximum mean that a station has no range of its own, so the scaling of
      // its misfit has to come from the spread of the station means.
      data.meas_min(r, k) = data.meas_mean(r, k) = data.meas_max(r, k) = truth.profiles.value(r, j);
    }
  }
  return data;
}

// Starts each code with its default range; a test that needs narrower limits overwrites them
// afterwards. An unknown code fails the test at this point.
CalibrationRequest fit_of(std::vector<std::string> codes) {
  CalibrationRequest request;
  for (const std::string& c : codes) {
    FitParameter f;
    EXPECT_TRUE(default_range(c, f)) << c;
    request.parameters.push_back(f);
  }
  return request;
}

// Returns a reference into `r`, which must therefore outlive its use. A missing code is recorded
// as a failure and the first parameter stands in for it, so the test goes on; this needs a result
// with at least one parameter.
const FittedParameter& named(const CalibrationResult& r, const std::string& code) {
  for (const FittedParameter& p : r.parameters) {
    if (p.code == code) return p;
  }
  ADD_FAILURE() << code << " not in the result";
  return r.parameters.front();
}

// Stations between junctions, off the river, with and without a range: where each lies, what
// the model gives there and what its misfit is divided by.
TEST(Calibration, ObservationsArePlacedOnTheRiverAndScaled) {
  const RunResult base = run(example(), {});
  ASSERT_TRUE(base.ok);
  graphics::MeasuredData data;
  const struct {
    float mile;
    float min, mean, max;
  } stations[] = {{10.25f, 5.0f, 5.5f, 6.5f}, {31.0f, 7.0f, 7.5f, 8.0f}, {2.0f, 6.0f, 6.0f, 6.0f}, {20.0f, 7.0f, 7.0f, 7.0f}};
  // The loop names the stations S1 to S4 in the order of the table. S2 at mile 31 is the one
  // beyond the river, so three observations and one note are expected.
  for (const auto& st : stations) {
    const int k = ++data.n_stations;
    data.station_label[k] = "S" + std::to_string(k);
    data.station_km[k] = st.mile * 1.609f;
    data.meas_present(5, k) = 1;
    data.meas_min(5, k) = st.min;
    data.meas_mean(5, k) = st.mean;
    data.meas_max(5, k) = st.max;
  }
  std::vector<Observation> obs;
  std::vector<std::string> notes;
  std::string error;
  ASSERT_TRUE(build_observations(data, base, {}, {{5, 2.0}}, obs, notes, error)) << error;
  ASSERT_EQ(obs.size(), 3u);
  EXPECT_EQ(notes, std::vector<std::string>{"station S2 at mile 31.00 lies off the river: its record 5 (Dissolved Oxygen) is not fitted"});
  // Mile 10.25 lies half way between the junctions at miles 10.0 and 10.5.
  const Observation& between = obs[0];
  EXPECT_EQ(between.mile, 10.25);
  // Junctions are numbered upstream, so the one found is the lower neighbour at mile 10.0 and the
  // next lies at 10.5. The fraction is (10.25 - 10.0) / 0.5 = 0.5.
  EXPECT_EQ(base.profiles.mile[static_cast<std::size_t>(between.junction - 1)], 10.0f);
  EXPECT_DOUBLE_EQ(between.fraction, 0.5);
  EXPECT_NEAR(modelled_at(base.profiles, between),
              0.5 * (base.profiles.value(5, between.junction) + base.profiles.value(5, between.junction + 1)), 1e-6);
  // The station's maximum less its minimum: 6.5 - 5.0 = 1.5.
  EXPECT_EQ(between.spread, 1.5);  // its own range
  EXPECT_EQ(between.weight, 2.0);
  // Without a range: the standard deviation of the three means on the river, 5.5, 6 and 7.
  EXPECT_NEAR(obs[1].spread, std::sqrt(((5.5 - 6.1667) * (5.5 - 6.1667) + (6 - 6.1667) * (6 - 6.1667) + (7 - 6.1667) * (7 - 6.1667)) / 2), 1e-3);
  EXPECT_EQ(obs[2].spread, obs[1].spread);
}

// Observations from the deck run with CBOD decay +30 % and SOD -25 %: fitting both codes
// from the deck's values finds them again, locally and globally.
TEST(Calibration, RecoversTheRatesThatMadeTheObservations) {
  const Deck deck = example();
  const RunResult truth = run(deck, [] {
    RunOptions o;
    o.changes = {{"COXY", 30.0f}, {"SEDI", -25.0f}};
    return o;
  }());
  ASSERT_TRUE(truth.ok);
  const graphics::MeasuredData data = stations_from(truth, {5, 6}, 3);
  for (FitMethod method : {FitMethod::local, FitMethod::global}) {
    CalibrationRequest request = fit_of({"COXY", "SEDI"});
    request.method = method;
    request.jobs = 4;
    const CalibrationResult r = calibrate(deck, data, request);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_NEAR(named(r, "COXY").fitted, 30.0, 0.5);
    EXPECT_NEAR(named(r, "SEDI").fitted, -25.0, 0.5);
    EXPECT_EQ(r.observations.size(), 2 * 21u);
    EXPECT_LT(r.cost_after, 1e-6 * r.cost_before);
    for (const QuantityFit& q : r.quantities) {
      EXPECT_GT(q.before.rmse, 10 * q.after.rmse) << q.record;
      EXPECT_NEAR(q.after.nse, 1.0, 1e-4);
      EXPECT_NEAR(q.after.kge, 1.0, 1e-3);
    }
    for (const FittedParameter& p : r.parameters) {
      EXPECT_TRUE(p.statistics.identifiable) << p.code;
      EXPECT_LE(p.statistics.lower95, p.fitted);
      EXPECT_GE(p.statistics.upper95, p.fitted);
      EXPECT_EQ(p.statistics.at_bound, Bound::none);
    }
    EXPECT_GT(r.runs_made, 5u);
    EXPECT_EQ(r.stop, FitStop::converged) << r.stopped;
  }
}

// Splits at line feeds only. A final line feed adds no empty line: "a\nb\n" gives "a" and "b", and
// text without a final line feed still yields its last line. Counting lines before and after the
// calibration relies on this.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// The calibrated deck is the deck with the fitted changes in its cards: run as it stands it
// gives the fitted profile, and only the changed data lines and the comment at the top differ.
TEST(Calibration, TheCalibratedDeckRunsToTheFittedProfile) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", 30.0f}, {"TEMP", -1.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {1, 5, 6}, 3);
  const CalibrationResult r = calibrate(deck, data, fit_of({"COXY", "TEMP", "NONPOXY"}));
  ASSERT_TRUE(r.ok()) << r.message;
  std::string text, error;
  std::vector<std::string> notes;
  ASSERT_TRUE(calibrated_deck(deck, r, "survey.ovl", text, notes, error)) << error;
  EXPECT_TRUE(notes.empty());  // NONPOXY stayed at 0: its missing cards are not looked for

  const RunResult again = run(Deck::from_text(text), {});
  ASSERT_TRUE(again.ok);
  for (int record : {1, 5, 6}) {
    for (int j = 1; j <= again.profiles.points; ++j) {
      EXPECT_NEAR(again.profiles.value(record, j), r.after.profiles.value(record, j), 2e-4) << record << " at " << j;
    }
  }
  const std::vector<std::string> before = lines_of(deck.text());
  const std::vector<std::string> after = lines_of(text);
  ASSERT_EQ(after.size(), before.size() + 2);
  EXPECT_EQ(after[0], "! Calibrated by halveron calibrate against survey.ovl:");
  EXPECT_EQ(after[1].rfind("!  COXY +", 0), 0u) << after[1];
  EXPECT_NE(after[1].find(", TEMP -"), std::string::npos) << after[1];
  std::vector<std::string> differing;
  for (std::size_t k = 0; k < before.size(); ++k) {
    if (after[k + 2] != before[k]) differing.push_back(before[k].substr(0, 14));
    EXPECT_EQ(after[k + 2].size(), before[k].size());
  }
  // The three data lines of CDECAY and of TEMP, whose values sit in columns 21-30.
  EXPECT_EQ(differing, (std::vector<std::string>{"    1         ", "    2         ", "    3         ",
                                                   "    1         ", "    2         ", "    3         "}));

  // A change the cards cannot hold: the reaeration rates this deck computes.
  CalibrationResult reaer = r;
  reaer.parameters[0].code = "REAER";
  EXPECT_FALSE(calibrated_deck(deck, reaer, "survey.ovl", text, notes, error));
  EXPECT_EQ(error.rfind("the calibrated deck cannot hold the change of REAER: ", 0), 0u) << error;
}

TEST(Calibration, SameResultForAnyNumberOfJobsAndTheSameSeed) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", -20.0f}, {"TEMP", 1.5f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {1, 5, 6}, 5);
  for (FitMethod method : {FitMethod::local, FitMethod::global}) {
    CalibrationRequest request = fit_of({"COXY", "TEMP", "SEDI"});
    request.method = method;
    request.seed = 7;
    request.global_points = 120;
    request.jobs = 1;
    const CalibrationResult one = calibrate(deck, data, request);
    request.jobs = 6;
    const CalibrationResult six = calibrate(deck, data, request);
    ASSERT_TRUE(one.ok()) << one.message;
    ASSERT_EQ(one.parameters.size(), six.parameters.size());
    for (std::size_t j = 0; j < one.parameters.size(); ++j) {
      EXPECT_EQ(one.parameters[j].fitted, six.parameters[j].fitted) << one.parameters[j].code;
      EXPECT_EQ(one.parameters[j].statistics.standard_error, six.parameters[j].statistics.standard_error);
    }
    EXPECT_EQ(one.runs_made, six.runs_made);
  }
}

TEST(Calibration, NoJobsRunsEveryBatchOnOneThreadPerCore) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", -20.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {5}, 5);
  for (FitMethod method : {FitMethod::local, FitMethod::global}) {
    CalibrationRequest request = fit_of({"COXY", "SEDI"});
    request.method = method;
    request.global_points = 60;
    request.jobs = 1;
    const CalibrationResult one = calibrate(deck, data, request);
    request.jobs = 0;
    test_support::BatchLog log;
    const CalibrationResult cores = calibrate(deck, data, request);
    test_support::expect_one_thread_per_core(log, 2);
    ASSERT_TRUE(cores.ok()) << cores.message;
    EXPECT_EQ(one.parameters[0].fitted, cores.parameters[0].fitted);
  }
}

TEST(Calibration, ACodeThatActsOnNothingIsNotIdentifiable) {
  const Deck deck = example();  // no NONPOXY cards
  RunOptions changed;
  changed.changes = {{"COXY", 30.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {5}, 2);
  // The global search leaves the idle code anywhere in its range; it keeps the deck's value.
  for (FitMethod method : {FitMethod::local, FitMethod::global}) {
    CalibrationRequest request = fit_of({"COXY", "NONPOXY"});
    request.method = method;
    request.global_points = 150;
    const CalibrationResult r = calibrate(deck, data, request);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_NEAR(named(r, "COXY").fitted, 30.0, 0.5);
    const FittedParameter& idle = named(r, "NONPOXY");
    EXPECT_TRUE(idle.statistics.no_effect);
    EXPECT_FALSE(idle.statistics.identifiable);
    EXPECT_TRUE(std::isinf(idle.statistics.standard_error));
    EXPECT_EQ(idle.fitted, 0.0);
    EXPECT_TRUE(std::isnan(r.correlation[0][1]));
    EXPECT_EQ(r.warnings, std::vector<std::string>{"NONPOXY is not identifiable: the fitted observations do not depend on it"});
    EXPECT_EQ(r.degrees_of_freedom, static_cast<int>(r.observations.size()) - 1);  // the rank, not the codes
  }
}

TEST(Calibration, AFitOnItsBoundSaysSo) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", 30.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {5, 6}, 2);
  CalibrationRequest request = fit_of({"COXY"});
  request.parameters[0].lower = -50.0;
  request.parameters[0].upper = 10.0;
  const CalibrationResult r = calibrate(deck, data, request);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_NEAR(r.parameters[0].fitted, 10.0, 1e-6);
  EXPECT_EQ(r.parameters[0].statistics.at_bound, Bound::upper);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_EQ(r.warnings[0], "COXY sits on its upper bound (10): the best fit may lie beyond the range");
}

TEST(Calibration, BadRequestsAndDataAreRefusedWithTheirReason) {
  const Deck deck = example();
  const RunResult base = run(deck, {});
  const graphics::MeasuredData data = stations_from(base, {5}, 10);
  struct Case {
    CalibrationRequest request;
    AnalysisStatus status;
    std::string error;
  };
  auto with = [](std::vector<FitParameter> p, std::vector<int> records = {}, std::vector<QuantityWeight> w = {}) {
    CalibrationRequest r;
    r.parameters = std::move(p);
    r.records = std::move(records);
    r.weights = std::move(w);
    return r;
  };
  const auto bad = AnalysisStatus::bad_request;
  const auto failed = AnalysisStatus::no_answer;
  const Case cases[] = {
      {with({}), bad, "no parameter code to fit"},
      {with({{"COXY", -90, 500}, {"coxy", -90, 500}}), bad, "unknown parameter code 'coxy'"},
      {with({{"COXY", -90, 500}, {"COXY", -50, 50}}), bad, "COXY is named twice"},
      {with({{"SEDI", 20, 20}}), bad, "the range of SEDI is empty: 20 is not below 20"},
      {with({{"SEDI", -100, 20}}), bad,
       "the range of SEDI reaches -100 per cent, where its values would vanish or change sign (the lowest is above -100)"},
      {with({{"NONPOXY", -101, 20}}), bad,
       "the range of NONPOXY reaches -101 per cent, where its values would change sign (the lowest is -100)"},
      {with({{"TEMP", -60, 20}}), bad, "the range of TEMP goes beyond 50 degrees"},
      {with({{"COXY", -50, 20000}}), bad, "the range of COXY goes beyond 10000 per cent"},
      {with({{"COXY", -90, 500}}, {5, 5}), bad, "a record is named twice among the quantities"},
      {with({{"COXY", -90, 500}}, {}, {{5, 0.0}}), bad, "the weight of record 5 is not a positive number"},
      {with({{"COXY", -90, 500}}, {6}), failed, "no station of the measured data has record 6 (Carbonaceous BODu)"},
      {with({{"COXY", -90, 500}}, {7}), failed, "record 7 is reserved: it holds no model quantity"},
      {with({{"COXY", -90, 500}}, {8}), failed, "the deck does not model record 8 (Nitrogenous BOD)"},
      {with({{"COXY", -90, 500}}, {31}), failed, "record 31 (Flow) is given per channel, not at the junctions: it cannot be fitted"},
      {with({{"COXY", -90, 500}}, {41}), failed, "there is no plot record 41 (records are 1 to 40)"},
      {with({{"COXY", -90, 500}}, {}, {{6, 2.0}}), failed, "a weight is given for record 6 (Carbonaceous BODu), which is not fitted"},
  };
  for (const Case& c : cases) {
    const CalibrationResult r = calibrate(deck, data, c.request);
    EXPECT_EQ(r.status, c.status) << c.error;
    EXPECT_EQ(r.message, c.error);
  }

  // A load may be taken away entirely, and a net quantity of either sign has no bound.
  std::string error;
  EXPECT_TRUE(check_request(with({{"NONPOXY", -100, 20}, {"EVAP", -300, 300}}), error)) << error;

  const CalibrationResult none = calibrate(deck, graphics::MeasuredData{}, with({{"COXY", -90, 500}}));
  EXPECT_EQ(none.message, "no station of the measured data has a quantity the deck models");
  const Deck broken = Deck::from_text("TITLE\n    0.0      10.0       0.0        10\nDATA\nBOGUS          1\n");
  const CalibrationResult r = calibrate(broken, data, with({{"COXY", -90, 500}}));
  EXPECT_EQ(r.status, AnalysisStatus::deck_fails);
  EXPECT_EQ(r.message.rfind("the deck does not run without errors: *****", 0), 0u) << r.message;
}

// Half the sum of the squared weighted residuals of `profiles` at the observations, from the
// observations alone.
double cost_of(const Profiles& profiles, const std::vector<Observation>& obs) {
  double sum = 0.0;
  for (const Observation& o : obs) {
    const double r = o.weight * (modelled_at(profiles, o) - o.measured) / o.spread;
    sum += r * r;
  }
  return 0.5 * sum;
}

// Cancelled in the middle of either search, the fit reports the run at the values it had got
// to, and the cost of that run.
TEST(Calibration, CancelStopsTheFitAndKeepsWhatItFound) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", 30.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {5}, 2);
  for (FitMethod method : {FitMethod::local, FitMethod::global}) {
    std::atomic<bool> cancel{false};
    CalibrationRequest request = fit_of({"COXY", "SEDI"});
    request.method = method;
    request.progress.cancel = &cancel;
    std::size_t seen = 0;
    request.progress.on_progress = [&](std::size_t done, std::size_t total) {
      EXPECT_LE(done, total);
      seen = done;
      if (done >= 12) cancel = true;
    };
    const CalibrationResult r = calibrate(deck, data, request);
    EXPECT_EQ(r.stop, FitStop::cancelled);
    EXPECT_EQ(r.status, AnalysisStatus::cancelled);
    EXPECT_LT(r.runs_made, 30u);
    EXPECT_EQ(seen, r.runs_made);
    ASSERT_TRUE(r.after.ok);
    EXPECT_GT(r.cost_after, 0.0);
    EXPECT_DOUBLE_EQ(r.cost_after, cost_of(r.after.profiles, r.observations));
  }
}

// The cost weighs every record's residuals by its weight, so a heavier record pulls the fit
// its way; a record the fit leaves worse off is named.
TEST(Calibration, WeightsPullTheFitAndARecordLeftWorseIsNamed) {
  const Deck deck = example();
  RunOptions faster;
  faster.changes = {{"COXY", 40.0f}};
  // The DO of a faster decay, the CBOD of the deck as it is: no one change fits both.
  graphics::MeasuredData data = stations_from(run(deck, faster), {5}, 3);
  const graphics::MeasuredData cbod = stations_from(run(deck, {}), {6}, 3);
  for (int k = 1; k <= data.n_stations; ++k) {
    data.meas_present(6, k) = 1;
    data.meas_min(6, k) = data.meas_mean(6, k) = data.meas_max(6, k) = cbod.meas_mean(6, k);
  }
  const auto fitted_with = [&](double do_weight, double cbod_weight) {
    CalibrationRequest request = fit_of({"COXY"});
    request.weights = {{5, do_weight}, {6, cbod_weight}};
    const CalibrationResult r = calibrate(deck, data, request);
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_DOUBLE_EQ(r.cost_before, cost_of(r.before.profiles, r.observations));
    EXPECT_NEAR(r.cost_after, cost_of(r.after.profiles, r.observations), 1e-12 * r.cost_before);
    for (const Observation& o : r.observations) EXPECT_EQ(o.weight, o.record == 5 ? do_weight : cbod_weight);
    return r;
  };
  const CalibrationResult heavy_do = fitted_with(10.0, 1.0);
  const CalibrationResult heavy_cbod = fitted_with(1.0, 10.0);
  EXPECT_GT(heavy_do.parameters[0].fitted, 30.0);
  EXPECT_LT(heavy_cbod.parameters[0].fitted, 10.0);
  // A tenfold weight is a hundredfold share of the cost: the two costs at the start differ so.
  double do_part = 0, cbod_part = 0;
  for (const Observation& o : heavy_do.observations) {
    const double r = (modelled_at(heavy_do.before.profiles, o) - o.measured) / o.spread;
    (o.record == 5 ? do_part : cbod_part) += 0.5 * r * r;
  }
  EXPECT_NEAR(heavy_do.cost_before, 100 * do_part + cbod_part, 1e-9 * heavy_do.cost_before);
  EXPECT_NEAR(heavy_cbod.cost_before, do_part + 100 * cbod_part, 1e-9 * heavy_cbod.cost_before);
  // The deck's own CBOD fitted exactly before: after the fit it is worse, and the result says so.
  const std::string worse = "record 6 (Carbonaceous BODu) fits worse after the calibration: RMSE ";
  for (const CalibrationResult* r : {&heavy_do, &heavy_cbod}) {
    ASSERT_EQ(r->quantities.size(), 2u);
    EXPECT_GT(r->quantities[1].after.rmse, r->quantities[1].before.rmse);
    const bool named = std::any_of(r->warnings.begin(), r->warnings.end(),
                                   [&](const std::string& w) { return w.rfind(worse, 0) == 0; });
    EXPECT_TRUE(named);
    const bool do_named = std::any_of(r->warnings.begin(), r->warnings.end(),
                                      [](const std::string& w) { return w.rfind("record 5", 0) == 0; });
    EXPECT_FALSE(do_named);  // the DO fits better
  }
}

// A record that no fitted code changes tells nothing about the codes: it is left out of the
// fit, its statistics and the degrees of freedom.
TEST(Calibration, ARecordNoCodeChangesIsLeftOutWithANote) {
  const Deck deck = example();
  RunOptions changed;
  changed.changes = {{"COXY", 30.0f}};
  const graphics::MeasuredData data = stations_from(run(deck, changed), {1, 5}, 2);
  const CalibrationResult r = calibrate(deck, data, fit_of({"COXY"}));
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                      "record 1 (Temperature): none of the fitted codes changes it at the stations; it is left out of the fit"),
            r.notes.end());
  ASSERT_FALSE(r.observations.empty());
  for (const Observation& o : r.observations) EXPECT_EQ(o.record, 5);
  ASSERT_EQ(r.quantities.size(), 1u);
  EXPECT_EQ(r.quantities[0].record, 5);
  EXPECT_EQ(r.degrees_of_freedom, static_cast<int>(r.observations.size()) - 1);
  EXPECT_NEAR(r.parameters[0].fitted, 30.0, 0.5);

  const CalibrationResult none = calibrate(deck, data, [] {
    CalibrationRequest q = fit_of({"COXY"});
    q.records = {1};
    return q;
  }());
  EXPECT_EQ(none.status, AnalysisStatus::no_answer);
  EXPECT_EQ(none.message, "none of the fitted codes changes the modelled values at the stations: there is nothing to fit");
}

// Scattered measurements of a slow decay: the linear interval of COXY would reach below
// -100 %, where the decay rates turn negative. It is cut there, and a note says so.
TEST(Calibration, AnIntervalStopsAtThePhysicalBound) {
  const Deck deck = example();
  RunOptions slow;
  slow.changes = {{"COXY", -85.0f}};
  graphics::MeasuredData data = stations_from(run(deck, slow), {5}, 6);
  for (int k = 1; k <= data.n_stations; ++k) {
    const float scatter = k % 2 == 0 ? 0.6f : -0.6f;
    data.meas_min(5, k) = data.meas_mean(5, k) = data.meas_max(5, k) = data.meas_mean(5, k) + scatter;
  }
  CalibrationRequest request = fit_of({"COXY"});
  request.parameters[0].lower = -99.0;
  const CalibrationResult r = calibrate(deck, data, request);
  ASSERT_TRUE(r.ok()) << r.message;
  const FittedParameter& p = r.parameters[0];
  EXPECT_EQ(p.statistics.lower95, -100.0);
  const double half_width = p.statistics.upper95 - p.fitted;  // the upper end as the linear interval has it
  ASSERT_GT(half_width, p.fitted + 100.0);
  char linear[32];
  std::snprintf(linear, sizeof linear, "%.4g", p.fitted - half_width);
  EXPECT_EQ(r.parameter_notes, std::vector<std::string>{"COXY: the 95 % interval is cut at -100 %, where CBOD decay rates "
                                                        "(CDECAY cards) would vanish (the linear interval reaches " +
                                                        std::string(linear) + ")"});
}

}  // namespace
}  // namespace halveron::engine
