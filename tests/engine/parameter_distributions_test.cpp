/*
 * Pins down the text form of parameter distributions: what a file of them may hold, what it turns
 * into, and the exact messages for bad input. One valid text is parsed, looked into and written
 * back parameter by parameter. A table of faulty texts then goes through errors_of, which expects
 * no result and hands back the messages. Parsing gives either the whole set or a list of errors,
 * and it goes on past a bad line, so one pass can report several.
 */
#include "engine/deck/parameter_distributions.h"

#include <gtest/gtest.h>

#include <variant>


namespace halveron::engine {
namespace {

// Returns the messages of a text that must fail. EXPECT_FALSE is used since the ASSERT forms
// return without a value and so do not compile in a function that returns one.
std::vector<std::string> errors_of(const std::string& text) {
  std::vector<std::string> errors;
  EXPECT_FALSE(parse_distributions(text, "rates.unc", errors).has_value()) << text;
  return errors;
}

TEST(ParameterDistributions, ReadsEveryFormWithCommentsBlankLinesAndForwardCorrelations) {
  std::vector<std::string> errors;
  const auto distributions = parse_distributions(
      "! rates of the example\r\n"
      "\n"
      "correlation COXY sedi 0.4   ! before the lines it names\n"
      "COXY  normal     0  12\n"
      "  sedi  LogNormal  10 1.3\n"
      "TEMP  uniform   -1  1\n"
      "NOXY  triangular -20 0 40\n"
      "CSET  normal 5 0\n"
      "NSET  normal 0 60 [-90 200]  ! truncated\n"
      "REAER uniform -150 20 [ -50 1e6 ]\n",
      "rates.unc", errors);
  ASSERT_TRUE(distributions.has_value()) << (errors.empty() ? "" : errors[0]);
  // The correlation line adds no parameter, so indexes follow the parameter lines alone: COXY 0,
  // SEDI 1, NOXY 3, NSET 5.
  ASSERT_EQ(distributions->parameters.size(), 7u);
  const UncertainParameter& sedi = distributions->parameters[1];
  EXPECT_EQ(sedi.code, "SEDI");
  ASSERT_TRUE(std::holds_alternative<Lognormal>(sedi.distribution.shape));
  EXPECT_EQ(std::get<Lognormal>(sedi.distribution.shape).gsd, 1.3);
  EXPECT_FALSE(sedi.distribution.truncation);
  // Lines count from 1 and include comments and blank ones: a comment, a blank line, the
  // correlation and COXY come before SEDI.
  EXPECT_EQ(sedi.line, 5);
  ASSERT_TRUE(std::holds_alternative<Triangular>(distributions->parameters[3].distribution.shape));
  EXPECT_EQ(std::get<Triangular>(distributions->parameters[3].distribution.shape).high, 40.0);
  const Distribution& nset = distributions->parameters[5].distribution;
  ASSERT_TRUE(nset.truncation.has_value());
  EXPECT_EQ(nset.truncation->low, -90.0);
  EXPECT_EQ(nset.truncation->high, 200.0);
  // Every line written back reads as the same distribution.
  for (const UncertainParameter& p : distributions->parameters) {
    std::vector<std::string> again_errors;
    const auto again = parse_distributions(p.code + " " + distribution_text(p.distribution) + "\n", "again.unc", again_errors);
    ASSERT_TRUE(again.has_value()) << distribution_text(p.distribution);
    // Comparing the texts covers the truncation, which distribution_values is not given; comparing
    // the values exactly shows that writing them out loses no digits.
    EXPECT_EQ(distribution_text(again->parameters[0].distribution), distribution_text(p.distribution));
    EXPECT_EQ(distribution_values(again->parameters[0].distribution.shape), distribution_values(p.distribution.shape));
  }
  EXPECT_EQ(distribution_text(nset), "normal 0 60 [-90 200]");
  ASSERT_EQ(distributions->correlations.size(), 1u);
  EXPECT_EQ(distributions->correlations[0].first, 0u);
  EXPECT_EQ(distributions->correlations[0].second, 1u);
  EXPECT_EQ(distributions->correlations[0].rho, 0.4);
  EXPECT_EQ(distributions->correlations[0].line, 3);
}

// Sameness ignores case and order: coxy@mill repeats COXY@MILL, and SEDI COXY repeats COXY SEDI,
// with the message pointing back to the line that came first.
TEST(ParameterDistributions, BadLinesEachGiveFileLineAndWhatIsWrong) {
  struct Case {
    std::string text;
    std::string message;
  };
  // A normal has no lowest value, so its check takes a far point of the tail: -211.035 is 0 - 30 x
  // 7.0345, about the 1e-12 quantile. COXY must lie above -100 %, so a truncation starting at -100
  // still fails, while the limit of NONPCBOD includes -100 and -120 falls below it. For the
  // correlations 0.9, 0.9 and -0.9 the determinant is 1 - 2 x 0.729 - 3 x 0.81 = -2.888, hence not
  // positive definite; that message has no line number, as the three lines fail only together.
  const Case cases[] = {
      {"WIDE normal 0 1\n", "rates.unc:1: unknown parameter code 'WIDE'"},
      {"XXXXXXXX normal 0 1\n", "rates.unc:1: unknown parameter code 'XXXXXXXX'"},
      {"WIDE@MILL normal 0 1\n", "rates.unc:1: unknown parameter code 'WIDE@MILL'"},
      {"COXY@ normal 0 1\n", "rates.unc:1: a deck or reach name is missing after '@' in 'COXY@'"},
      {"COXY@MILL normal 0 1\ncoxy@mill normal 0 1\n", "rates.unc:2: COXY@MILL is given twice (first on line 1)"},
      {"COXY gauss 0 1\n", "rates.unc:1: unknown distribution 'gauss' (normal, lognormal, uniform or triangular)"},
      {"COXY\n", "rates.unc:1: a distribution is missing after COXY"},
      {"COXY normal 0\n", "rates.unc:1: normal takes 2 values (MEAN SD), not 1"},
      {"COXY triangular 0 1\n", "rates.unc:1: triangular takes 3 values (LO MODE HI), not 2"},
      {"COXY normal 0 1x\n", "rates.unc:1: '1x' is not a number"},
      {"COXY normal 0 nan\n", "rates.unc:1: 'nan' is not a number"},
      {"COXY normal 0 -2\n", "rates.unc:1: SD must not be negative"},
      {"COXY uniform 5 -5\n", "rates.unc:1: LO must not exceed HI"},
      // A distribution that can draw a change its code cannot take, and the truncations.
      {"COXY normal 0 30\n",
       "rates.unc:1: normal 0 30 can draw COXY -211.035 %: a change of COXY must be above -100 % (CBOD decay rates (CDECAY "
       "cards) must stay positive); truncate it with [LO HI] after its values"},
      {"COXY uniform -150 0\n",
       "rates.unc:1: uniform -150 0 can draw COXY -150 %: a change of COXY must be above -100 % (CBOD decay rates (CDECAY "
       "cards) must stay positive); truncate it with [LO HI] after its values"},
      {"SEDI triangular -100 0 10\n",
       "rates.unc:1: triangular -100 0 10 can draw SEDI -100 %: a change of SEDI must be above -100 % (sediment oxygen "
       "demand (SEDI cards) must stay positive); truncate it with [LO HI] after its values"},
      {"COXY normal 0 30 [-100 200]\n",
       "rates.unc:1: normal 0 30 [-100 200] can draw COXY -100 %: a change of COXY must be above -100 % (CBOD decay rates "
       "(CDECAY cards) must stay positive)"},
      {"NONPCBOD uniform -120 0\n",
       "rates.unc:1: uniform -120 0 can draw NONPCBOD -120 %: a change of NONPCBOD must be at least -100 % (nonpoint CBOD "
       "loads (NONPCBOD cards) cannot be negative); truncate it with [LO HI] after its values"},
      {"COXY normal 0 30 [-90 200\n", "rates.unc:1: '[' without its closing ']'"},
      {"COXY normal 0 30 -90 200]\n", "rates.unc:1: ']' without its opening '['"},
      {"COXY normal 0 30 [-90 200] 5\n", "rates.unc:1: nothing may follow the truncation's ']'"},
      {"COXY normal 0 30 [-90]\n", "rates.unc:1: a truncation takes [LO HI], not 1 values"},
      {"COXY normal 0 30 [-90 x]\n", "rates.unc:1: 'x' is not a number"},
      {"COXY normal 0 30 [50 -50]\n", "rates.unc:1: the truncation's LO must be below its HI"},
      {"COXY normal 0 1 [50 60]\n", "rates.unc:1: the truncation [50 60] keeps less than 1 % of normal 0 1"},
      {"[1 2]\n", "rates.unc:1: a truncation without a parameter"},
      {"COXY normal 0 1\nSEDI normal 0 1\ncorrelation COXY SEDI 0.5 [0 1]\n", "rates.unc:3: a correlation takes no truncation"},
      {"COXY triangular 0 20 10\n", "rates.unc:1: LO <= MODE <= HI is required"},
      {"COXY lognormal 0 0.5\n", "rates.unc:1: GSD must be at least 1"},
      {"COXY lognormal 0 101\n", "rates.unc:1: GSD must be at most 100"},
      {"COXY normal 0 2e6\n", "rates.unc:1: '2e6' lies beyond -1e6 to 1e6"},
      {"COXY lognormal -100 1.2\n", "rates.unc:1: MEDIAN_PERCENT must be above -100"},
      {"TEMP lognormal 0 1.2\n", "rates.unc:1: lognormal needs a per-cent code; TEMP is in degrees"},
      {"COXY normal 0 1\nCOXY normal 0 2\n", "rates.unc:2: COXY is given twice (first on line 1)"},
      {"COXY normal 0 1\ncorrelation COXY SEDI 0.5\n", "rates.unc:2: correlation of SEDI, which has no parameter line"},
      {"COXY normal 0 1\ncorrelation COXY COXY 0.5\n", "rates.unc:2: a parameter cannot be correlated with itself"},
      {"COXY normal 0 1\nSEDI normal 0 1\ncorrelation COXY SEDI 1\n", "rates.unc:3: RHO must lie between -1 and 1 (exclusive)"},
      {"COXY normal 0 1\nSEDI normal 0 1\ncorrelation COXY SEDI\n", "rates.unc:3: correlation takes CODE1 CODE2 RHO"},
      {"COXY normal 0 1\nSEDI normal 0 1\ncorrelation COXY SEDI 0.2\ncorrelation SEDI COXY 0.3\n",
       "rates.unc:4: the correlation of SEDI and COXY is given twice (first on line 3)"},
      {"COXY normal 0 1\nSEDI normal 0 1\nTEMP normal 0 1\ncorrelation COXY SEDI 0.9\ncorrelation COXY TEMP 0.9\n"
       "correlation SEDI TEMP -0.9\n",
       "rates.unc: the correlations cannot hold together (their matrix is not positive definite)"},
      {"! nothing but a comment\n\n", "rates.unc: no parameters"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> errors = errors_of(c.text);
    // Exactly one message: a refused line must not set off a second one, such as "no parameters"
    // when it was the only line. ASSERT also guards the errors[0] below.
    ASSERT_EQ(errors.size(), 1u) << c.text;
    EXPECT_EQ(errors[0], c.message);
  }
}

TEST(ParameterDistributions, EveryBadLineIsReportedAndAMissingFileIsOneMessage) {
  // The good first line gives no message, and the two bad ones are reported in file order.
  const std::vector<std::string> errors = errors_of("COXY normal 0 1\nWIDE normal 0 1\nSEDI uniform 3 1\n");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].substr(0, 12), "rates.unc:2:");
  EXPECT_EQ(errors[1].substr(0, 12), "rates.unc:3:");

  std::vector<std::string> missing;
  EXPECT_FALSE(read_distributions("/nonexistent/rates.unc", missing).has_value());
  ASSERT_EQ(missing.size(), 1u);
  // A failed read is reported through the same list, with the path in full and no line number.
  EXPECT_EQ(missing[0], "/nonexistent/rates.unc: cannot be read");
}

}  // namespace
}  // namespace halveron::engine
