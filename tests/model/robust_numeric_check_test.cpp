// The check that stops a run whose numbers have left the 32-bit range.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "model/model_state.h"
#include "model/numeric_check.h"
#include "model/run.h"

namespace {

using namespace halveron::model;

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::nanf("");

struct Checked {
  std::unique_ptr<ModelState> s = std::make_unique<ModelState>();
  Report report;
  CollectingSink window;
  Run run;
  int nerror = 0;
  Checked() {
    report.open_in_memory();
    run.report = &report;
    run.window = &window;
    s->n_junctions = 11;
    s->n_channels = 10;
  }
  void check() { check_state_numbers(*s, run, nerror); }
};

TEST(RobustNumericCheck, NamesTheArrayAndTheJunctionOfTheFirstBadValue) {
  struct Case {
    RealArray ModelState::*array;
    int junction;
    float value;
    const char* line;
  };
  const Case cases[] = {
      {&ModelState::water_temp, 3, kInf, " ***** NUMERIC OVERFLOW IN WATER TEMPERATURE AT JUNCTION    3"},
      {&ModelState::channel_depth, 10, -kInf, " ***** NUMERIC OVERFLOW IN CHANNEL DEPTH AT JUNCTION   10"},
      {&ModelState::pred_do, 11, kNaN, " ***** NUMERIC OVERFLOW IN PREDICTED DO AT JUNCTION   11"},
      {&ModelState::conc, 1, kNaN, " ***** NUMERIC OVERFLOW IN CONCENTRATION AT JUNCTION    1"},
  };
  for (const Case& c : cases) {
    Checked k;
    ((*k.s).*c.array)[c.junction] = c.value;
    k.check();
    EXPECT_EQ(k.nerror, 1) << c.line;
    EXPECT_EQ(k.report.text(), std::string(c.line) + "\n");
    EXPECT_EQ(k.window.text(), std::string(c.line) + "\n");
  }
}

TEST(RobustNumericCheck, FiniteExtremesAndValuesBeyondTheLastJunctionPass) {
  Checked k;
  k.s->pred_do[1] = std::numeric_limits<float>::max();
  k.s->pred_do[2] = -std::numeric_limits<float>::max();
  k.s->pred_do[3] = std::numeric_limits<float>::denorm_min();
  k.s->pred_do[12] = kNaN;  // not part of an 11-junction network
  k.check();
  EXPECT_EQ(k.nerror, 0);
  EXPECT_EQ(k.report.text(), "");
}

TEST(RobustNumericCheck, ValuesTheOutputsDeriveOverflowToo) {
  // Finite in the state, but the plot files, the summary and the profiles write the river
  // kilometres (miles times 1.609) and the plot files the sum of NBOD and nitrate.
  Checked km;
  km.s->junction_mile[11] = 2.2e38f;
  km.check();
  EXPECT_EQ(km.nerror, 1);
  EXPECT_EQ(km.report.text(), " ***** NUMERIC OVERFLOW IN RIVER KILOMETRE AT JUNCTION   11\n");
  Checked nitrogen;
  nitrogen.s->pred_nbod[2] = 2e38f;
  nitrogen.s->pred_no3[2] = 2e38f;
  nitrogen.check();
  EXPECT_EQ(nitrogen.nerror, 1);
  EXPECT_EQ(nitrogen.report.text(), " ***** NUMERIC OVERFLOW IN TOTAL NITROGEN AT JUNCTION    2\n");
}

TEST(RobustNumericCheck, OneErrorForTheEarliestCauseOnly) {
  Checked k;
  k.s->junction_volume[4] = kInf;  // the cause
  k.s->coef_diag[4] = kInf;        // what follows from it
  k.s->pred_cbod[4] = kNaN;
  k.check();
  EXPECT_EQ(k.nerror, 1);
  EXPECT_EQ(k.report.text(), " ***** NUMERIC OVERFLOW IN JUNCTION VOLUME AT JUNCTION    4\n");
}

TEST(RobustNumericCheck, EveryRealArrayOfTheStateIsChecked) {
  // A real array added to the state without an entry in the list would let its overflow through.
  std::ifstream in(std::string(HALVERON_SOURCE_DIR) + "/source/model/model_state.h");
  std::stringstream text;
  text << in.rdbuf();
  const std::regex declaration(R"(RealArray\s+([^;]+);)");
  const std::regex name(R"(\w+)");
  std::set<std::string> declared;
  const std::string src = text.str();
  for (std::sregex_iterator d(src.begin(), src.end(), declaration), end; d != end; ++d) {
    const std::string names = (*d)[1];
    for (std::sregex_iterator n(names.begin(), names.end(), name); n != end; ++n) declared.insert(n->str());
  }
  std::set<std::string> listed;
  for (const auto& a : model_arrays()) EXPECT_TRUE(listed.insert(std::string(a.field)).second) << a.field << " twice";
  EXPECT_GT(declared.size(), 70u);
  EXPECT_EQ(listed, declared);
}

}  // namespace

namespace {

// The check after a quality group's steps must still see every array those steps write,
// with the message the full check gives.
TEST(RobustNumericCheck, TheCheckAfterAGroupStepSeesEveryArrayTheGroupWrites) {
  RealArray ModelState::*const written[] = {
      &ModelState::do_saturation,  &ModelState::reaeration_rate, &ModelState::channel_reaeration,
      &ModelState::quality_flow,   &ModelState::conc,            &ModelState::np_load,
      &ModelState::inflow_conc,    &ModelState::point_conc,      &ModelState::coef_lower,
      &ModelState::coef_diag,      &ModelState::coef_upper,      &ModelState::coef_load,
      &ModelState::pred_cbod,      &ModelState::pred_nbod,       &ModelState::pred_no3,
      &ModelState::pred_do,        &ModelState::pred_salinity,   &ModelState::pred_sulfate,
      &ModelState::junction_inflow,
  };
  for (RealArray ModelState::*array : written) {
    Checked full, group;
    ((*full.s).*array)[7] = kNaN;
    ((*group.s).*array)[7] = kNaN;
    full.check();
    check_state_numbers(*group.s, group.run, group.nerror, CheckedArrays::group_step);
    EXPECT_EQ(group.nerror, 1) << full.report.text();
    EXPECT_EQ(group.report.text(), full.report.text());
  }
}

}  // namespace
