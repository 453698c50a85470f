// Reaeration rates: the equations, the floor, the junction averages and the temperature correction.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hyd_reach.h"
#include "model/reaeration.h"
#include "model/solver.h"

namespace halveron::model::test {
namespace {

// A reach whose channels all run at `velocity` ft/s and `depth` ft; saturation chosen so that the
// temperature factor is 1 and the junction rates equal the channel rates.
std::unique_ptr<ModelState> reach_at(Streams& io, float velocity, float depth) {
  auto s = uniform_reach(4, 4.0f);
  const float width = 50.0f;
  steady_flow(*s, io, velocity * depth * width, depth, width);
  for (int j = 1; j <= s->n_junctions; ++j) s->do_saturation[j] = std::exp(2.20739f);
  return s;
}

TEST(HydReaeration, EquationsGiveTheirChannelRates) {
  struct Case {
    int option;
    float velocity, depth, expected;
  };
  const Case cases[] = {
      {15, 1.0f, 10.0f, 1.64808f},   // (6.56 U + 1) / H * 2.18
      {15, 0.1f, 20.0f, 0.180504f},  // the floor 0.115 does not bind
      {3, 1.0f, 10.0f, 0.407930f},   // 12.9 / 10^1.5
      {3, 0.01f, 10.0f, 0.23f},      // 0.0408 raised to the floor 2.3 / 10
      {2, 1.0f, 10.0f, 0.248003f},   // 11.6 / 10^1.67
      {4, 1.0f, 10.0f, 0.306537f},   // 21.7 / 10^1.85
      {6, 1.0f, 10.0f, 0.355415f},   // 7.6 / 10^1.33
      {11, 1.0f, 10.0f, 0.513391f},  // 4.022 / 10^0.894
      {17, 1.0f, 10.0f, 0.272588f},  // 8.62 / 10^1.5
  };
  for (const Case& c : cases) {
    Streams io;
    auto s = reach_at(io, c.velocity, c.depth);
    s->reaeration_option = c.option;
    int nerror = 0;
    compute_reaeration(*s, io.run, nerror);
    EXPECT_EQ(nerror, 0);
    for (int j = 1; j <= s->n_junctions; ++j) {
      EXPECT_NEAR(s->reaeration_rate[j], c.expected, 2e-5f * 10) << "option " << c.option << " junction " << j;
    }
  }
}

// At 1 ft/s every power of U is 1, so the cases above leave the velocity terms untested: at
// other velocities (and another depth) each equation against its textbook form, evaluated
// here in double precision, with the floor off so that only the equation is seen.
TEST(HydReaeration, EquationsFollowTheirTextbookFormsAtOtherVelocities) {
  struct Form {
    int option;
    double (*rate)(double u, double h);
  };
  const Form forms[] = {
      {2, [](double u, double h) { return 11.6 * std::pow(u, 0.97) / std::pow(h, 1.67); }},    // Churchill
      {3, [](double u, double h) { return 12.9 * std::sqrt(u) / std::pow(h, 1.5); }},          // O'Connor-Dobbins
      {4, [](double u, double h) { return 21.7 * std::pow(u, 0.67) / std::pow(h, 1.85); }},    // Owens-Edwards-Gibbs
      {6, [](double u, double h) { return 7.6 * u / std::pow(h, 1.33); }},                     // Langbein-Durham
      {11, [](double u, double h) { return 4.022 * std::pow(u, 0.273) / std::pow(h, 0.894); }},  // Texas
      {15, [](double u, double h) { return (6.56 * u + 1.0) / h * 2.18; }},                    // Veldanica
      {17, [](double u, double h) { return 8.62 * u / std::pow(h, 1.5); }},                    // Isaacs-Gaudy
  };
  for (const Form& f : forms) {
    for (float velocity : {0.4f, 2.5f}) {
      Streams io;
      auto s = reach_at(io, velocity, 6.0f);
      s->reaeration_option = f.option;
      s->minimum_kl = 0.0f;
      int nerror = 0;
      compute_reaeration(*s, io.run, nerror);
      ASSERT_EQ(nerror, 0);
      const double expected = f.rate(s->mean_velocity[1], s->channel_depth[1]);
      EXPECT_NEAR(s->mean_velocity[1], velocity, 1e-5f * velocity);
      for (int j = 1; j <= s->n_junctions; ++j) {
        EXPECT_NEAR(s->reaeration_rate[j], expected, 1e-5 * expected) << "option " << f.option << " at " << velocity << " ft/s";
      }
    }
  }
  // The reference case of O'Connor-Dobbins, 12.9 U^0.5 / H^1.5, at U = 2.25 ft/s, H = 9 ft: 12.9 * 1.5 / 27.
  Streams io;
  auto s = reach_at(io, 2.25f, 9.0f);
  s->reaeration_option = 3;
  int nerror = 0;
  compute_reaeration(*s, io.run, nerror);
  EXPECT_NEAR(s->reaeration_rate[2], 0.716667f, 2e-5f);
}

// Escape coefficient 0.1 per ft, slope 0.0001 over a 5280 ft section: a fall of 0.528 ft;
// at 1 ft/s the water spends 5280/86400 days at a junction, so the rate is 0.864 per day.
TEST(HydReaeration, TsivoglouUsesFallOverTimeAndZeroFlowFallsToTheFloor) {
  for (float velocity : {1.0f, 0.0f}) {
    Streams io;
    auto s = reach_at(io, velocity, 10.0f);
    s->reaeration_option = 8;
    for (int j = 1; j <= s->n_junctions; ++j) {
      s->escape_coef[j] = 0.1f;
      s->bed_slope[j] = 0.0001f;
    }
    int nerror = 0;
    compute_reaeration(*s, io.run, nerror);
    EXPECT_EQ(nerror, 0);
    const float expected = velocity > 0 ? 0.864f : 0.23f;
    for (int j = 1; j <= s->n_junctions; ++j) EXPECT_NEAR(s->reaeration_rate[j], expected, 1e-4f) << velocity;
    EXPECT_TRUE(std::isfinite(s->reaeration_rate[1]));
  }
}

// Channel depths 4, 8, 16, 32 ft at equal velocity: interior junctions take the mean of their two
// channels, the ends their only channel; then the rate is scaled to the local saturation.
TEST(HydReaeration, JunctionRatesAverageChannelsAndFollowSaturationAndSalinity) {
  Streams io;
  auto s = uniform_reach(4, 4.0f);
  steady_flow(*s, io, 100.0f, 1.0f, 50.0f);
  const float depths[] = {4, 8, 16, 32};
  for (int i = 1; i <= 4; ++i) {
    s->depth_const_f[i] = depths[i - 1];
    s->width_const_c[i] = 100.0f / (0.5f * depths[i - 1]);  // 0.5 ft/s in every channel
  }
  int nerror = 0;
  compute_hydraulics(*s, io.run, nerror);
  ASSERT_EQ(nerror, 0);
  for (int j = 1; j <= 5; ++j) {
    s->do_saturation[j] = 5.0f;
    s->pred_salinity[j] = j == 3 ? 20.0f : 0.0f;
  }
  s->reaeration_option = 15;
  compute_reaeration(*s, io.run, nerror);
  ASSERT_EQ(nerror, 0);
  auto veldanica = [](float h) { return (0.5f * 6.56f + 1.0f) / h * 2.18f; };  // 4.28 * 2.18 / H
  const float fresh = 9.09237f / 5.0f, salty = 8.07975f / 5.0f;                // e^(2.20739 - 0.0059 S) / 5
  const float expected[] = {veldanica(4) * fresh, (veldanica(4) + veldanica(8)) / 2 * fresh,
                            (veldanica(8) + veldanica(16)) / 2 * salty, (veldanica(16) + veldanica(32)) / 2 * fresh,
                            veldanica(32) * fresh};
  for (int j = 1; j <= 5; ++j) EXPECT_NEAR(s->reaeration_rate[j], expected[j - 1], 1e-4f * expected[j - 1]) << j;
}

// Input rates are never floored; the REAER sensitivity factor scales the final rates of both kinds.
TEST(HydReaeration, InputRatesAreKeptAndSensitivityScalesEveryKind) {
  struct Case {
    int option;
    float factor, expected;
  };
  // Input 0.01 per day in 100 ft of water is far below the floor 0.023; option 15 at 1 ft/s, 100 ft.
  for (const Case& c : {Case{0, 1.0f, 0.01f}, Case{0, 2.0f, 0.02f}, Case{15, 1.0f, 0.164808f},
                        Case{15, 0.5f, 0.082404f}}) {
    Streams io;
    auto s = reach_at(io, 1.0f, 100.0f);
    s->reaeration_option = c.option;
    s->sens_factor[16] = c.factor;
    s->print_hydraulics = true;
    for (int j = 1; j <= s->n_junctions; ++j) s->reaeration_rate[j] = 0.01f;
    int nerror = 0;
    compute_reaeration(*s, io.run, nerror);
    EXPECT_EQ(nerror, 0);
    for (int j = 1; j <= s->n_junctions; ++j) {
      EXPECT_NEAR(s->reaeration_rate[j], c.expected, 1e-5f) << "option " << c.option << " factor " << c.factor;
    }
    const std::string name = c.option == 0 ? "MANUALLY INPUT RATES" : "VELDANICA";
    EXPECT_EQ(s->reaeration_name, records::fixed(name, 40));
    EXPECT_NE(io.report.text().find("COMPUTED REAERATION RATES (1/DAY) USING " + name +
                                    " EQUATION AND TEMPERATURE CORRECTED     **********"),
              std::string::npos)
        << io.report.text();
  }
}

TEST(HydReaeration, InvalidOptionIsReportedOnceAndCountedPerChannel) {
  Streams io;
  auto s = reach_at(io, 1.0f, 10.0f);
  s->reaeration_option = 5;
  int nerror = 0;
  compute_reaeration(*s, io.run, nerror);
  EXPECT_EQ(nerror, s->n_channels);
  const std::string message = " ***** INVALID REAERATION OPTION ( 5) SPECIFIED\n";
  EXPECT_EQ(io.window.text(), message);
  const std::string& report = io.report.text();
  ASSERT_NE(report.find(message), std::string::npos) << report;
  EXPECT_EQ(report.find(message, report.find(message) + 1), std::string::npos);
  // Nothing computed: the channels keep only the floor 2.3 / 10.
  for (int j = 1; j <= s->n_junctions; ++j) EXPECT_NEAR(s->reaeration_rate[j], 0.23f, 1e-5f);
}

TEST(HydReaeration, ZeroSaturationIsAnErrorInsteadOfAnInfiniteRate) {
  Streams io;
  auto s = reach_at(io, 1.0f, 10.0f);
  s->do_saturation[3] = 0.0f;
  int nerror = 0;
  compute_reaeration(*s, io.run, nerror);
  EXPECT_EQ(nerror, 1);
  EXPECT_TRUE(std::isfinite(s->reaeration_rate[3]));
  EXPECT_NE(io.window.text().find("ZERO OXYGEN SATURATION AT JUNCTION    3"), std::string::npos) << io.window.text();
}

}  // namespace
}  // namespace halveron::model::test
