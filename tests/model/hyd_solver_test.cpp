// Mass balance and solution of one constituent group on uniform reaches.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "hyd_reach.h"
#include "model/solver.h"

namespace halveron::model::test {
namespace {

// The flow also appears directly in expected values, such as the Q/(Q+K) factor of the CBOD test
// and the full diversion at junction 6, so changing it here keeps setup and expectation in step.
constexpr float kQ = 100.0f;  // cfs

// Junctions counted from the headwater, which enters the top junction at `headwater_conc`.
void set_group(ModelState& s, const std::string& code, float headwater_conc) {
  // The group code is held at a width of four characters, so short codes such as "DO" and "NH3"
  // have to go through records::fixed.
  s.group_code = records::fixed(code, 4);
  for (int j = 1; j <= s.n_junctions; ++j) s.inflow_conc[j] = 0.0f;
  s.inflow_conc[s.n_junctions] = headwater_conc;
  // Any fixed junction from an earlier group is dropped here, so a test that wants one must set it
  // after calling set_group. The concentrations in conc are left as they were.
  s.n_fixed = 0;
}

// The mass balance must come first because the solver works on the coefficient arrays it fills.
// nerror has to be 0 on entry, since both checks compare it with 0. A failed ASSERT returns from
// this helper only, and the calling test carries on.
void build_and_solve(ModelState& s, Streams& io, int& nerror) {
  build_mass_balance(s, io.run, nerror);
  ASSERT_EQ(nerror, 0) << io.report.text();
  solve_tridiagonal(s, io.run, nerror);
  ASSERT_EQ(nerror, 0) << io.report.text();
}

// Residual of row j of the built system with the solved concentrations, relative to its terms.
double relative_residual(const ModelState& s, int j) {
  // A built row reads load + diagonal * c(j) + neighbour terms = 0, with the load on the same side
  // as the rest, so the plain sum of the terms is the residual. The products are formed in double
  // so that the check adds little rounding of its own.
  const int nj = s.n_junctions;
  double sum = s.coef_load[j] + static_cast<double>(s.coef_diag[j]) * s.conc[j];
  double size = std::fabs(s.coef_load[j]) + std::fabs(static_cast<double>(s.coef_diag[j]) * s.conc[j]);
  auto add = [&](double coefficient, double c) {
    sum += coefficient * c;
    size += std::fabs(coefficient * c);
  };
  // Row 1 has no junction below it, so its single neighbour, junction 2, is stored in
  // coef_lower[1]. In the other rows coef_lower belongs to junction j-1 and coef_upper to j+1, and
  // the top row has no upper term.
  if (j == 1) {
    add(s.coef_lower[1], s.conc[2]);
  } else {
    add(s.coef_lower[j], s.conc[j - 1]);
    if (j < nj) add(s.coef_upper[j], s.conc[j + 1]);
  }
  // A row whose terms are all zero balances trivially; returning 0 avoids dividing 0 by 0.
  return size == 0 ? 0 : std::fabs(sum) / size;
}

TEST(HydOxygenSaturation, FollowsPublishedSolubilityTable) {
  struct Case {
    float temp_c, salinity, expected;
  };
  const Case cases[] = {
      {0, 0, 14.621f},  {0, 10, 13.633f},  {0, 20, 12.712f},  {0, 35, 11.446f},  {10, 0, 11.288f},
      {10, 10, 10.589f}, {10, 20, 9.933f},  {10, 35, 9.024f},  {20, 0, 9.092f},   {20, 10, 8.572f},
      {20, 20, 8.080f},  {20, 35, 7.396f},  {25, 0, 8.263f},   {25, 10, 7.807f},  {25, 20, 7.375f},
      {25, 35, 6.772f},  {30, 0, 7.559f},   {30, 10, 7.155f},  {30, 20, 6.772f},  {30, 35, 6.237f},
      {40, 0, 6.413f},   {40, 35, 5.353f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(oxygen_saturation(c.temp_c, c.salinity), c.expected, 0.002f) << c.temp_c << " C, S " << c.salinity;
  }
}

// With no decay, a uniform 10 satisfies each row, and dispersion has no gradient to act on, so
// both dispersion values must give the same flat profile.
TEST(HydSolver, ConservativeChainCarriesHeadwaterConcentration) {
  for (float dispersion : {0.0f, 50.0f}) {
    auto s = uniform_reach(10, 10.0f);
    Streams io;
    steady_flow(*s, io, kQ, 5.0f, 50.0f);
    for (int i = 1; i <= s->n_channels; ++i) s->dispersion[i] = dispersion;
    set_group(*s, "SALI", 10.0f);
    int nerror = 0;
    build_and_solve(*s, io, nerror);
    for (int j = 1; j <= s->n_junctions; ++j) EXPECT_NEAR(s->conc[j], 10.0f, 1e-4f) << "junction " << j;
  }
}

// Without dispersion each junction passes Q/(Q+K) of what enters it, K = rate times volume per day.
TEST(HydSolver, CbodDecaysDownstreamAndZeroRatesAreConservative) {
  struct Case {
    float decay, settling;
  };
  // The second and third cases split the same total rate of 0.3 differently, so they must give the
  // same profile; the first has no loss at all.
  for (const Case& c : {Case{0, 0}, Case{0.3f, 0}, Case{0.2f, 0.1f}}) {
    auto s = uniform_reach(8, 16.0f);
    Streams io;
    steady_flow(*s, io, kQ, 4.0f, 60.0f);
    for (int j = 1; j <= s->n_junctions; ++j) {
      s->cbod_decay_rate[j] = c.decay;
      s->cbod_settling_rate[j] = c.settling;
    }
    set_group(*s, "CBOD", 20.0f);
    int nerror = 0;
    build_and_solve(*s, io, nerror);
    // Sections are 2 miles long, so a full section of water holds 10560 * 4 * 60 = 2534400 cubic
    // ft. At 0.3 per day K is then 8.8 cfs, and each junction passes 100/108.8 = 0.919 of what
    // enters.
    const double k = (c.decay + c.settling) * s->junction_volume[2] / 86400.0;
    double expected = 20.0;
    for (int j = s->n_junctions; j >= 1; --j) {
      // The factor is applied before the comparison because the headwater junction already decays
      // what enters it: it holds about 18.4, not 20.
      expected *= kQ / (kQ + k);
      EXPECT_NEAR(s->conc[j], expected, 2e-5 * 20) << "decay " << c.decay << " junction " << j;
      if (c.decay > 0 && j < s->n_junctions) {
        EXPECT_LT(s->conc[j], s->conc[j + 1]);
      }
    }
  }
}

TEST(HydSolver, FixedJunctionsHoldTheirValueAndTheOtherRowsBalance) {
  // The three positions are the mouth, an interior junction and the headwater end, whose rows have
  // different neighbours.
  for (int fixed : {1, 5, 11}) {
    auto s = uniform_reach(10, 10.0f);
    Streams io;
    steady_flow(*s, io, kQ, 5.0f, 50.0f);
    for (int j = 1; j <= s->n_junctions; ++j) {
      s->dispersion[j] = 200.0f;
      s->cbod_decay_rate[j] = 0.4f;
    }
    set_group(*s, "CBOD", 30.0f);
    s->inflow_conc[7] = 40.0f;  // a load half-way that the fixed value must override
    s->junction_inflow[7] = 1.0f;
    // These settings follow set_group, which resets n_fixed. The list of fixed junctions counts
    // from 1, and the value to hold is passed in through conc.
    s->n_fixed = 1;
    s->fixed_junction[1] = fixed;
    s->conc[fixed] = 5.0f;
    int nerror = 0;
    build_and_solve(*s, io, nerror);
    // The comparison is exact because the prescribed value must come through untouched, not be
    // recomputed by the elimination.
    EXPECT_EQ(s->conc[fixed], 5.0f) << "fixed junction " << fixed;
    for (int j = 1; j <= s->n_junctions; ++j) {
      if (j != fixed) {
        EXPECT_LT(relative_residual(*s, j), 1e-5) << "fixed " << fixed << " row " << j;
      }
    }
  }
}

// Seeded systems that are diagonally dominant like every sound mass balance.
TEST(HydSolver, SolvesSeededSystemsToSmallResiduals) {
  std::mt19937 random(20261222);
  std::uniform_real_distribution<float> coefficient(0.0f, 50.0f);
  for (int trial = 0; trial < 20; ++trial) {
    auto s = uniform_reach(40, 40.0f);
    Streams io;
    const int nj = s->n_junctions;
    for (int j = 1; j <= nj; ++j) {
      s->coef_lower[j] = coefficient(random);
      // The end rows have one neighbour, kept in coef_lower, so their upper coefficient is zero.
      s->coef_upper[j] = j == 1 || j == nj ? 0.0f : coefficient(random);
      // The diagonal outweighs its neighbours by at least 1, which keeps the pivots away from
      // zero. For example, 20 and 30 with an extra 4 give -55 against 50.
      s->coef_diag[j] = -(s->coef_lower[j] + s->coef_upper[j] + 1.0f + coefficient(random));
      s->coef_load[j] = coefficient(random) * 10.0f;
    }
    s->n_fixed = 0;
    if (trial % 2 == 1) {
      s->n_fixed = 2;
      // Odd trials put this junction at 4 to 22, so it lies inside the 41 rows and never coincides
      // with the second one at the mouth.
      s->fixed_junction[1] = 3 + trial;
      s->fixed_junction[2] = 1;
      s->conc[3 + trial] = 7.0f;
      s->conc[1] = 2.0f;
    }
    int nerror = 0;
    solve_tridiagonal(*s, io.run, nerror);
    ASSERT_EQ(nerror, 0);
    for (int j = 1; j <= nj; ++j) {
      bool is_fixed = false;
      for (int k = 1; k <= s->n_fixed; ++k) is_fixed = is_fixed || s->fixed_junction[k] == j;
      if (is_fixed) continue;
      EXPECT_LT(relative_residual(*s, j), 1e-5) << "trial " << trial << " row " << j;
    }
  }
}

TEST(HydSolver, IsolatedJunctionIsReportedAndNotSolved) {
  auto s = uniform_reach(10, 10.0f);
  Streams io;
  steady_flow(*s, io, kQ, 5.0f, 50.0f);
  // Junction 5 cut off on both sides; junction 6 diverts all its water.
  s->channel_flow[4] = 0.0f;
  s->channel_flow[5] = 0.0f;
  // Channel i joins junctions i and i+1, so junction 6 still receives kQ through channel 6.
  // Sending all of it out here gives its row a nonzero diagonal, unlike that of junction 5.
  s->junction_outflow[6] = kQ;
  set_group(*s, "SALI", 10.0f);
  int nerror = 0;
  // Called directly because build_and_solve would stop at the error this test expects.
  build_mass_balance(*s, io.run, nerror);
  EXPECT_EQ(nerror, 1);
  EXPECT_EQ(s->coef_diag[5], 0.0f);
  EXPECT_NE(io.report.text().find("  ***** DVD IS ZERO AT JUNCTION    5\n"
                                  " ***** ZERO DIVISOR IN SALI SOLUTION MATRIX. SEE OUTPUT FILE FOR EXACT LOCATION\n"),
            std::string::npos)
      << io.report.text();
  EXPECT_EQ(io.report.text().find("DVD IS ZERO AT JUNCTION    6"), std::string::npos);
  // The window gets only the summary line; the junction number goes to the report alone.
  EXPECT_EQ(io.window.text(), " ***** ZERO DIVISOR IN SALI SOLUTION MATRIX. SEE OUTPUT FILE FOR EXACT LOCATION\n");
}

TEST(HydSolver, ZeroPivotIsReportedAndLeavesConcentrationsAlone) {
  auto s = uniform_reach(3, 3.0f);
  Streams io;
  s->group_code = "CBOD";
  // Normalised rows 1 and 2 give l(2) u(1) = 1, so the second pivot vanishes.
  s->coef_diag[1] = -1.0f;
  s->coef_lower[1] = 1.0f;
  // Dividing rows 1 and 2 by their diagonals of -1 gives off-diagonals of -1 each, so the second
  // pivot is 1 - (-1)(-1) = 0 although neither diagonal is zero.
  s->coef_diag[2] = -1.0f;
  s->coef_lower[2] = 1.0f;
  s->coef_upper[2] = 0.5f;
  s->coef_diag[3] = -2.0f;
  s->coef_diag[4] = -2.0f;
  for (int j = 1; j <= 4; ++j) {
    s->coef_load[j] = 1.0f;
    s->conc[j] = 3.0f;
  }
  int nerror = 0;
  solve_tridiagonal(*s, io.run, nerror);
  EXPECT_EQ(nerror, 1);
  // The starting value 3 must survive, so a failed elimination may not write partial results.
  for (int j = 1; j <= 4; ++j) EXPECT_EQ(s->conc[j], 3.0f);
  EXPECT_EQ(io.report.text(),
            "  ***** DVD IS ZERO AT JUNCTION    2\n"
            " ***** ZERO DIVISOR IN CBOD SOLUTION MATRIX. SEE OUTPUT FILE FOR EXACT LOCATION\n");
  EXPECT_EQ(io.window.text(), " ***** ZERO DIVISOR IN CBOD SOLUTION MATRIX. SEE OUTPUT FILE FOR EXACT LOCATION\n");
}

// Without reaeration or dispersion, nitrogen that decays reappears as nitrate, and the oxygen
// it takes is the nitrogenous oxygen ratio times what decayed.
TEST(HydSolver, NitrogenDecayFeedsNitrateAndTakesOxygen) {
  struct Case {
    const char* code;
    float ratio;
  };
  for (const Case& c : {Case{"NBOD", 1.0f}, Case{"NH3", 4.33f}}) {
    auto s = uniform_reach(10, 20.0f);
    Streams io;
    steady_flow(*s, io, kQ, 3.0f, 40.0f);
    for (int j = 1; j <= s->n_junctions; ++j) s->nbod_decay_rate[j] = 0.5f;
    s->nbod_o2_ratio = c.ratio;
    const float n0 = 2.0f;
    set_group(*s, c.code, n0);
    int nerror = 0;
    build_and_solve(*s, io, nerror);
    // The result is saved before the next group is solved, because conc is reused for each group
    // and the nitrate and oxygen balances depend on the nitrogen.
    for (int j = 1; j <= s->n_junctions; ++j) s->pred_nbod[j] = s->conc[j];

    set_group(*s, "NO3", 0.0f);
    build_and_solve(*s, io, nerror);
    for (int j = 1; j <= s->n_junctions; ++j) s->pred_no3[j] = s->conc[j];

    set_group(*s, "DO", 8.0f);
    for (int j = 1; j <= s->n_junctions; ++j) s->conc[j] = 0.0f;
    build_and_solve(*s, io, nerror);
    ASSERT_LT(s->pred_nbod[1], 0.8f * n0);  // enough decay to tell the ratios apart
    for (int j = 1; j <= s->n_junctions; ++j) {
      EXPECT_NEAR(s->pred_nbod[j] + s->pred_no3[j], n0, 1e-5f) << c.code << " junction " << j;
      // The oxygen deficit equals the ratio times the nitrate formed: 0.5 mg/L of nitrate at 4.33
      // means 2.165 mg/L of oxygen taken.
      EXPECT_NEAR(8.0f - s->conc[j], c.ratio * s->pred_no3[j], 1e-4f) << c.code << " junction " << j;
    }
  }
}

// Streeter-Phelps plug flow: BOD 50 mg/L, no initial deficit, saturation 10, kd 0.3, ka 0.9,
// 48 miles per day; critical deficit 9.62 mg/L at 87.9 miles below the outfall.
struct Sag {
  double deficit, distance;
};

Sag upwind_sag(int n_channels) {
  const float miles = 200.0f, kd = 0.3f, ka = 0.9f, saturation = 10.0f;
  const float depth = 10.0f, width = 100.0f;
  // 48 miles per day is 2.933 ft/s, which over 1000 square ft gives about 2933 cfs.
  const float q = 48.0f * 5280.0f / 86400.0f * depth * width;
  auto s = uniform_reach(n_channels, miles);
  Streams io;
  steady_flow(*s, io, q, depth, width);
  for (int j = 1; j <= s->n_junctions; ++j) {
    s->cbod_decay_rate[j] = kd;
    s->reaeration_rate[j] = ka;
    s->do_saturation[j] = saturation;
  }
  int nerror = 0;
  set_group(*s, "CBOD", 50.0f);
  build_and_solve(*s, io, nerror);
  for (int j = 1; j <= s->n_junctions; ++j) s->pred_cbod[j] = s->conc[j];
  set_group(*s, "DO", saturation);
  build_and_solve(*s, io, nerror);

  int worst = s->n_junctions;
  for (int j = 1; j <= s->n_junctions; ++j) {
    if (s->conc[j] < s->conc[worst]) worst = j;
  }
  // Parabola through the lowest junction and its neighbours, in distance below the outfall.
  const double d0 = saturation - s->conc[worst - 1], d1 = saturation - s->conc[worst], d2 = saturation - s->conc[worst + 1];
  // The lowest junction must be an interior one, as both neighbours are read. Deficits 9.0, 9.5
  // and 9.2 give a curvature of -0.8, a shift of 0.125 section and a peak of 9.506.
  const double curvature = d0 - 2 * d1 + d2;
  const double shift = curvature == 0 ? 0 : 0.5 * (d0 - d2) / curvature;  // towards junction worst+1
  const double dx = s->section_length;
  // Junction numbers rise upstream, so a shift towards worst+1 shortens the distance below the
  // outfall and is subtracted.
  return {d1 - 0.25 * (d0 - d2) * shift, miles - s->junction_mile[worst] - shift * dx};
}

TEST(HydSolver, OxygenSagApproachesStreeterPhelpsWithSectionLength) {
  const double kd = 0.3, ka = 0.9, l0 = 50, u = 48;
  // The critical time is ln 3 / 0.6 = 1.831 days, which at 48 miles per day is 87.9 miles.
  const double tc = std::log(ka / kd) / (ka - kd);
  const double critical_deficit = kd / ka * l0 * std::exp(-kd * tc);
  const double critical_distance = u * tc;
  ASSERT_NEAR(critical_deficit, 9.62, 0.005);
  ASSERT_NEAR(critical_distance, 87.9, 0.05);

  double previous_deficit_error = 0, previous_distance_error = 0;
  for (int n : {50, 100, 200, 400}) {  // sections of 4, 2, 1 and 0.5 miles
    const Sag sag = upwind_sag(n);
    const double deficit_error = std::fabs(sag.deficit - critical_deficit);
    const double distance_error = std::fabs(sag.distance - critical_distance);
    // The coarsest reach has no earlier error to compare with. After it, each halving of the
    // section should halve the error, as expected of a first-order scheme, hence a ratio near 2.
    if (n > 50) {
      EXPECT_NEAR(previous_deficit_error / deficit_error, 2.0, 0.2) << n << " sections";
      EXPECT_NEAR(previous_distance_error / distance_error, 2.0, 0.2) << n << " sections";
    }
    if (n == 400) {
      EXPECT_LT(deficit_error, 0.02 * critical_deficit);
      EXPECT_LT(distance_error, 0.02 * critical_distance);
    }
    previous_deficit_error = deficit_error;
    previous_distance_error = distance_error;
  }
}

}  // namespace
}  // namespace halveron::model::test
